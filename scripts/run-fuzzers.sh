#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer + UndefinedBehaviorSanitizer) in
# build-fuzz/, writes their seed corpora, and runs all of them side by side for SECONDS each
# (default 600). Findings are kept in build-fuzz/findings/, logs in build-fuzz/logs/
# ($TESSALOGRAPH_FUZZ_BUILD names another build folder).
# Usage: bash scripts/run-fuzzers.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-600}"
targets=(zone_reader page_analysis decryption base64 run_parameters)
build="${TESSALOGRAPH_FUZZ_BUILD:-build-fuzz}"  # the build folder may be chosen

bash scripts/install-packages.sh clang libclang-rt-14-dev

CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSALOGRAPH_FUZZ=ON \
    -DTESSALOGRAPH_SANITIZE=ON -DTESSALOGRAPH_BUILD_TESTS=OFF -DTESSALOGRAPH_DURATION_MS=0 >/dev/null
cmake --build "$build" -j"$(nproc)" --target fuzz_seed_writer $(printf 'fuzz_%s ' "${targets[@]}")
bash scripts/make_fuzz_seeds.sh "$build" "$build/seeds"

source tests/sanitizer/options.sh
mkdir -p "$build/corpus" "$build/findings" "$build/logs" "$build/tmp"
pids=()
for target in "${targets[@]}"; do
    mkdir -p "$build/corpus/$target"
    # The first folder collects what the run adds; the seeds are read from the second.
    TMPDIR="$build/tmp" "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 \
        -print_final_stats=1 -artifact_prefix="$build/findings/$target-" \
        "$build/corpus/$target" "$build/seeds/$target" >"$build/logs/$target.log" 2>&1 &
    pids+=($!)
done
echo "running ${#targets[@]} fuzz targets for ${seconds} s each; logs in $build/logs/"

status=0
for i in "${!targets[@]}"; do
    if wait "${pids[$i]}"; then
        echo "clean:   ${targets[$i]} ($(grep -m1 -o 'Done [0-9]* runs in [0-9]* second(s)' "$build/logs/${targets[$i]}.log" || true))"
    else
        echo "FINDING: ${targets[$i]}: see $build/logs/${targets[$i]}.log and $build/findings/"
        status=1
    fi
done
exit "$status"
