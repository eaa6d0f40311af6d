#!/usr/bin/env bash
# Benchmarks on documents of 10, 200 and 2,000 pages that this script writes itself (text,
# vector graphics, an image on every fifth page, the grey signature box on the last page; the
# 2,000-page one is about 100 MB). In one run, side by side, with a build whose pause is 0:
#   - the page analysis alone (Lectozone2 + MatchRectObjFromPDF) against `mutool trace`;
#   - a mode-1 run against `qpdf in.pdf out.pdf`;
#   - a mode-0 run against a mode-1 run + `mutool clean -ggg` + `pdfsig -add-signature`
#     (NSS with the SoftHSM module, the same key);
#   - the peak memory of each (/usr/bin/time -v).
# Prints seconds, ratios, peak memory, the growth with the page count, and each target.
# Usage: bash bench/run-benchmarks.sh [PAGES...]      (default: 10 200 2000)
# $BENCH_REPEAT runs of each command (default 3) keep the fastest; $TESSALOGRAPH_BENCH_BUILD
# names the build folder (default build-bench/). Not part of CI: it takes several minutes.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-packages.sh time
root=$(pwd)
build="${TESSALOGRAPH_BENCH_BUILD:-$root/build-bench}"
repeat="${BENCH_REPEAT:-3}"
pages_list=("${@:-10 200 2000}")
read -r -a pages_list <<<"${pages_list[*]}"

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSALOGRAPH_DURATION_MS=0 -DTESSALOGRAPH_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null
g++ -O2 -Wall -Wextra -o "$build/page_analysis_run" bench/page_analysis_run.cpp -ldl

work="$build/bench-work"
docs="$build/bench-documents"
mkdir -p "$work" "$docs"
for pages in "${pages_list[@]}"; do
    [ -s "$docs/doc-$pages.pdf" ] || python3 bench/make_documents.py "$docs/doc-$pages.pdf" "$pages"
done

# The signing key: a SoftHSM token, reached by the program through its PKCS#11 module and by
# pdfsig through an NSS database holding the same module.
token="$work/token"
if [ ! -s "$token/rsa.sha1" ]; then sh scripts/make_test_token.sh "$token" >/dev/null 2>&1; fi
export SOFTHSM2_CONF="$token/softhsm2.conf"
softhsm_module=/usr/lib/softhsm/libsofthsm2.so
nss="$work/nssdb"
if [ ! -d "$nss" ]; then
    mkdir -p "$nss"
    certutil -N -d "sql:$nss" --empty-password
    echo | modutil -force -add softhsm -libfile "$softhsm_module" -dbdir "sql:$nss" >/dev/null
fi
printf 'Pkcs11Module = %s\n' "$softhsm_module" >"$work/tessalograph.ini"
export TESSALOGRAPH_CONFIG="$work/tessalograph.ini"
thumbprint=$(cat "$token/rsa.sha1")

# measure NAME COMMAND...: runs the command $repeat times; keeps the fastest wall time (s) and
# the largest peak resident size (KB) in seconds[NAME] and memory[NAME]. pdfsig may crash while
# NSS shuts the SoftHSM module down, after its output is written: the caller checks the output.
declare -A seconds memory
calc() { awk "BEGIN { printf \"%.6f\", $1 }"; }
holds() { awk "BEGIN { exit !($1) }"; }
measure() {
    local name="$1" best="" peak=0 start end elapsed rss
    shift
    for _ in $(seq "$repeat"); do
        start=$EPOCHREALTIME
        /usr/bin/time -f '%M' -o "$work/time.txt" "$@" </dev/null >"$work/out.txt" 2>&1 || true
        end=$EPOCHREALTIME
        elapsed=$(calc "$end - $start")
        rss=$(tail -n 1 "$work/time.txt")
        if [ -z "$best" ] || holds "$elapsed < $best"; then best=$elapsed; fi
        [ "$rss" -gt "$peak" ] && peak=$rss
    done
    seconds[$name]=$best
    memory[$name]=$peak
}
fail() { echo "benchmark failed: $*" >&2; cat "$work/out.txt" >&2; exit 1; }

program="$build/tessalograph"
for pages in "${pages_list[@]}"; do
    doc="$docs/doc-$pages.pdf"
    size_kb=$(( $(stat -c %s "$doc") / 1024 ))
    echo "== $pages pages, $((size_kb / 1024)) MB" >&2

    measure "analysis.$pages" "$build/page_analysis_run" "$build/Lectozone.so" "$doc"
    grep -q '^text 1, description' "$work/out.txt" || fail "page analysis"
    measure "trace.$pages" sh -c 'exec mutool trace "$1" >/dev/null' trace "$doc"

    measure "mode1.$pages" "$program" 1 "$doc" "$work/mode1.pdf" x -1 x -1 0 reason place
    grep -q 'signe simplement' "$work/out.txt" || fail "mode 1"
    grep -q 'pave signature en page' "$work/out.txt" || fail "mode 1 found no signature box"
    measure "qpdf.$pages" qpdf "$doc" "$work/qpdf.pdf"

    measure "mode0.$pages" "$program" 0 "$doc" "$work/mode0.pdf" "$thumbprint" -1 1234 -1 0 reason place
    grep -q "signe avec apposition" "$work/out.txt" || fail "mode 0"
    measure "clean.$pages" mutool clean -ggg "$work/mode1.pdf" "$work/clean.pdf"
    rm -f "$work/pdfsig.pdf"
    measure "pdfsig.$pages" pdfsig -nssdir "sql:$nss" -nss-pwd 1234 -nick tessalograph-test:rsa -add-signature \
        "$work/clean.pdf" "$work/pdfsig.pdf"
    pdfsig -nssdir "sql:$token/nssdb" "$work/pdfsig.pdf" 2>/dev/null | grep -q 'Signature is Valid' || fail "pdfsig signature"
    seconds[chain.$pages]=$(calc "${seconds[mode1.$pages]} + ${seconds[clean.$pages]} + ${seconds[pdfsig.$pages]}")
    chain_memory=${memory[mode1.$pages]}
    for step in clean pdfsig; do [ "${memory[$step.$pages]}" -gt "$chain_memory" ] && chain_memory=${memory[$step.$pages]}; done
    memory[chain.$pages]=$chain_memory
    memory[source.$pages]=$size_kb
done

ratio() { awk "BEGIN { printf \"%.2f\", ($1) / ($2) }"; }
verdict() { if holds "$1 <= $2"; then echo "met"; else echo "MISSED"; fi; }
mb() { awk "BEGIN { printf \"%.1f\", ($1) / 1024 }"; }

echo
echo "Times (fastest of $repeat, seconds) and ratios"
printf '%7s %8s | %9s %9s %6s | %9s %9s %6s | %9s %9s %6s\n' pages "MB" analysis "mu.trace" ratio mode1 qpdf ratio mode0 chain ratio
for pages in "${pages_list[@]}"; do
    printf '%7s %8s | %9.3f %9.3f %6s | %9.3f %9.3f %6s | %9.3f %9.3f %6s\n' "$pages" "$(mb "${memory[source.$pages]}")" \
        "${seconds[analysis.$pages]}" "${seconds[trace.$pages]}" "$(ratio "${seconds[analysis.$pages]}" "${seconds[trace.$pages]}")" \
        "${seconds[mode1.$pages]}" "${seconds[qpdf.$pages]}" "$(ratio "${seconds[mode1.$pages]}" "${seconds[qpdf.$pages]}")" \
        "${seconds[mode0.$pages]}" "${seconds[chain.$pages]}" "$(ratio "${seconds[mode0.$pages]}" "${seconds[chain.$pages]}")"
done
echo "(chain = a mode-1 run + mutool clean -ggg of its output + pdfsig -add-signature of the cleaned file)"

echo
echo "Peak memory (MB) and its ratio to the source size"
printf '%7s %8s | %9s %9s | %9s %9s | %9s %9s | %6s %6s %6s\n' pages source analysis mu.trace mode1 qpdf mode0 chain "an/src" "m1/src" "m0/src"
for pages in "${pages_list[@]}"; do
    printf '%7s %8s | %9s %9s | %9s %9s | %9s %9s | %6s %6s %6s\n' "$pages" "$(mb "${memory[source.$pages]}")" \
        "$(mb "${memory[analysis.$pages]}")" "$(mb "${memory[trace.$pages]}")" "$(mb "${memory[mode1.$pages]}")" \
        "$(mb "${memory[qpdf.$pages]}")" "$(mb "${memory[mode0.$pages]}")" "$(mb "${memory[chain.$pages]}")" \
        "$(ratio "${memory[analysis.$pages]}" "${memory[source.$pages]}")" \
        "$(ratio "${memory[mode1.$pages]}" "${memory[source.$pages]}")" "$(ratio "${memory[mode0.$pages]}" "${memory[source.$pages]}")"
done

if [ "${#pages_list[@]}" -gt 1 ]; then
    echo
    echo "Growth with the page count (factor of each figure from one document to the next)"
    printf '%13s %6s | %8s %8s %8s %8s %8s %8s | %8s %8s\n' pages "x pages" analysis mu.trace mode1 qpdf mode0 chain "mem m1" "mem m0"
    for ((i = 1; i < ${#pages_list[@]}; ++i)); do
        a=${pages_list[i - 1]} b=${pages_list[i]}
        printf '%13s %6s |' "$a -> $b" "$(ratio "$b" "$a")"
        for figure in analysis trace mode1 qpdf mode0 chain; do printf ' %8s' "$(ratio "${seconds[$figure.$b]}" "${seconds[$figure.$a]}")"; done
        printf ' | %8s %8s\n' "$(ratio "${memory[mode1.$b]}" "${memory[mode1.$a]}")" "$(ratio "${memory[mode0.$b]}" "${memory[mode0.$a]}")"
    done
fi

echo
echo "Targets"
for pages in "${pages_list[@]}"; do
    printf '%7s pages: analysis/trace %s (<= 1.0: %s), mode1/qpdf %s (<= 1.5: %s), mode0/chain %s (<= 1.2: %s), peak/source m1 %s m0 %s (<= 2: %s)\n' "$pages" \
        "$(ratio "${seconds[analysis.$pages]}" "${seconds[trace.$pages]}")" "$(verdict "${seconds[analysis.$pages]}" "${seconds[trace.$pages]}")" \
        "$(ratio "${seconds[mode1.$pages]}" "${seconds[qpdf.$pages]}")" "$(verdict "${seconds[mode1.$pages]}" "1.5 * ${seconds[qpdf.$pages]}")" \
        "$(ratio "${seconds[mode0.$pages]}" "${seconds[chain.$pages]}")" "$(verdict "${seconds[mode0.$pages]}" "1.2 * ${seconds[chain.$pages]}")" \
        "$(ratio "${memory[mode1.$pages]}" "${memory[source.$pages]}")" "$(ratio "${memory[mode0.$pages]}" "${memory[source.$pages]}")" \
        "$(verdict "$(( ${memory[mode1.$pages]} > ${memory[mode0.$pages]} ? ${memory[mode1.$pages]} : ${memory[mode0.$pages]} ))" "2 * ${memory[source.$pages]}")"
done
