#!/usr/bin/env bash
# The packages, then the whole test suite in a build with a short pause (build-tests/), then the
# same suite in an AddressSanitizer + UndefinedBehaviorSanitizer build (build-asan/), each
# test program split into shards that run side by side (tests/sanitizer/run-sharded.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-packages.sh
cmake -S . -B build-tests -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSALOGRAPH_DURATION_MS=300 >/dev/null
cmake --build build-tests -j"$(nproc)"
ctest --test-dir build-tests -j"$(nproc)" --output-on-failure --timeout 900

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSALOGRAPH_DURATION_MS=300 -DTESSALOGRAPH_SANITIZE=ON >/dev/null
cmake --build build-asan -j"$(nproc)"
(
    source tests/sanitizer/options.sh
    # Tests that time themselves run alone afterwards: with every core busy under the
    # sanitizers, their limits would measure the load.
    timed='PageAnalysisLimits.*'
    # SoftHSM keeps allocations of its own past C_Finalize in these two paths and is unloaded
    # before the leak check, so LeakSanitizer cannot name it to suppress it: they run with leak
    # detection off, AddressSanitizer and UndefinedBehaviorSanitizer still on.
    unloaded='SigningEngine.WrongPinFailsAfterOneLoginAttempt:SigningEngine.KeyThatAsksForThePinAtEachSignatureSigns'
    bash tests/sanitizer/run-sharded.sh "$(nproc)" "-$timed:$unloaded" build-asan/tests/unit_tests build-asan/tests/token_tests build-asan/tests/e2e_tests
    bash tests/sanitizer/run-sharded.sh 1 "$timed" build-asan/tests/unit_tests
    ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=0" bash tests/sanitizer/run-sharded.sh 1 "$unloaded" build-asan/tests/token_tests
)
