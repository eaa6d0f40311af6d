#!/usr/bin/env bash
# Benchmarks on two shapes of document, at 10, 200 and 2,000 pages, written by this script:
#   - generated: pages written directly (bench/make_documents.py): heavy content streams, few
#     objects, a noise image on every fifth page; the 2,000-page one is about 100 MB;
#   - assembled: pages joined with `qpdf --pages` from LibreOffice, cairo, gropdf and
#     Ghostscript files (bench/make_assembled_documents.py): many objects, resources shared
#     between pages, JPEG photos on one page in ten; once without object streams
#     ("assembled") and once with them ("assembled-os").
# Every document has the grey signature box on its last page. In one run, side by side, with
# a build whose pause is 0, each command alternating with its reference:
#   - the page analysis alone (Lectozone2 + MatchRectObjFromPDF) against `mutool trace`;
#   - a mode-1 run against `qpdf in.pdf out.pdf`;
#   - a mode-0 run against the chain: a mode-1 run + `mutool clean -ggg` +
#     `pdfsig -add-signature` (NSS with the SoftHSM module, the same key);
#   - the peak memory of each (/usr/bin/time), against the source's size;
#   - the lseek calls of a mode-1 run (strace -c -f);
#   - where a mode-1 run's time goes: the page analysis, and the stamping alone (a mode-1 run
#     of a program folder without the page-analysis library: the same load, drawing and
#     write, at the default place).
# Prints the ratios, each against its target, and how the times grow with the page count.
# Usage: bash bench/run-benchmarks.sh [PAGES...]      (default: 10 200 2000)
# $BENCH_SHAPES picks shapes (default "generated assembled assembled-os"); $BENCH_REPEAT runs
# of each command (default 3) keep the fastest; $TESSALOGRAPH_BENCH_BUILD names the build
# folder (default build-bench/). Not part of CI: it takes several minutes (the first run also
# writes the documents: about two minutes).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-packages.sh time strace groff libreoffice-writer-nogui
root=$(pwd)
build="${TESSALOGRAPH_BENCH_BUILD:-$root/build-bench}"
repeat="${BENCH_REPEAT:-3}"
read -r -a shapes <<<"${BENCH_SHAPES:-generated assembled assembled-os}"
pages_list=("${@:-10 200 2000}")
read -r -a pages_list <<<"${pages_list[*]}"

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSALOGRAPH_DURATION_MS=0 -DTESSALOGRAPH_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null
g++ -O2 -Wall -Wextra -o "$build/page_analysis_run" bench/page_analysis_run.cpp -ldl

work="$build/bench-work"
docs="$build/bench-documents"
mkdir -p "$work" "$docs"
document() { echo "$docs/$1-$2.pdf"; }
for shape in "${shapes[@]}"; do
    for pages in "${pages_list[@]}"; do
        doc=$(document "$shape" "$pages")
        [ -s "$doc" ] && continue
        echo "writing $doc" >&2
        case "$shape" in
        generated) python3 bench/make_documents.py "$doc" "$pages" ;;
        assembled) python3 bench/make_assembled_documents.py "$docs/sources" "$doc" "$pages" ;;
        assembled-os) python3 bench/make_assembled_documents.py "$docs/sources" "$doc" "$pages" --object-streams ;;
        *) echo "unknown shape $shape" >&2; exit 2 ;;
        esac
    done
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
program="$build/tessalograph"
stamping_only="$work/stamping-only"
mkdir -p "$stamping_only"
cp "$program" "$build/signature_image.jpg" "$stamping_only/"

calc() { awk "BEGIN { printf \"%.6f\", $1 }"; }
holds() { awk "BEGIN { exit !($1) }"; }
ratio() { awk "BEGIN { printf \"%.2f\", ($1) / ($2) }"; }
mb() { awk "BEGIN { printf \"%.1f\", ($1) / 1024 }"; }
verdict() { if holds "$1 <= $2"; then echo "met"; else echo "MISSED"; fi; }
load() { cut -d' ' -f1-3 /proc/loadavg; }

# The commands, by name; the document is $doc. pdfsig may crash while NSS shuts the SoftHSM
# module down, after its output is written: its output file is checked instead.
# shellcheck disable=SC2034,SC2016  # read through a name reference in measure; $1 is sh's
set_commands() {
    cmd_analysis=("$build/page_analysis_run" "$build/Lectozone.so" "$doc")
    cmd_trace=(sh -c 'exec mutool trace "$1" >/dev/null' trace "$doc")
    cmd_mode1=("$program" 1 "$doc" "$work/mode1.pdf" x -1 x -1 0 reason place)
    cmd_stamp=("$stamping_only/tessalograph" 1 "$doc" "$work/stamp.pdf" x -1 x -1 0 reason place)
    cmd_qpdf=(qpdf "$doc" "$work/qpdf.pdf")
    cmd_mode0=("$program" 0 "$doc" "$work/mode0.pdf" "$thumbprint" -1 1234 -1 0 reason place)
    cmd_clean=(mutool clean -ggg "$work/mode1.pdf" "$work/clean.pdf")
    cmd_pdfsig=(pdfsig -nssdir "sql:$nss" -nss-pwd 1234 -nick tessalograph-test:rsa -add-signature
        "$work/clean.pdf" "$work/pdfsig.pdf")
}
commands=(analysis trace mode1 stamp qpdf mode0 clean pdfsig)

# measure KEY NAME: runs command NAME once; keeps the fastest wall time (s) and the largest peak
# resident size (KB) in seconds[KEY.NAME] and memory[KEY.NAME]; its output in out-NAME.txt.
declare -A seconds memory lseeks source
measure() {
    local key="$1.$2" start end elapsed rss
    local -n command="cmd_$2"
    [ "$2" = pdfsig ] && rm -f "$work/pdfsig.pdf"
    start=$EPOCHREALTIME
    /usr/bin/time -f '%M' -o "$work/time.txt" "${command[@]}" </dev/null >"$work/out-$2.txt" 2>&1 || true
    end=$EPOCHREALTIME
    elapsed=$(calc "$end - $start")
    rss=$(tail -n 1 "$work/time.txt")
    if [ -z "${seconds[$key]:-}" ] || holds "$elapsed < ${seconds[$key]}"; then seconds[$key]=$elapsed; fi
    if [ -z "${memory[$key]:-}" ] || [ "$rss" -gt "${memory[$key]}" ]; then memory[$key]=$rss; fi
}
fail() { echo "benchmark failed on $doc: $1" >&2; cat "$work/out-$2.txt" >&2; exit 1; }

echo "load average at the start: $(load) ($(nproc) cores)" >&2
for shape in "${shapes[@]}"; do
    for pages in "${pages_list[@]}"; do
        doc=$(document "$shape" "$pages")
        key="$shape.$pages"
        source[$key]=$(( $(stat -c %s "$doc") / 1024 ))
        echo "== $shape, $pages pages, $(mb "${source[$key]}") MB (load $(load))" >&2
        set_commands
        # One round runs every command once, each next to its reference, so that a change of
        # the machine's load touches both sides alike.
        for _ in $(seq "$repeat"); do
            for name in "${commands[@]}"; do measure "$key" "$name"; done
        done
        grep -q '^text 1, description' "$work/out-analysis.txt" || fail "page analysis" analysis
        grep -q 'signe simplement' "$work/out-mode1.txt" || fail "mode 1" mode1
        grep -q 'pave signature en page' "$work/out-mode1.txt" || fail "mode 1 found no signature box" mode1
        grep -q 'signe simplement' "$work/out-stamp.txt" || fail "stamping alone" stamp
        grep -q "signe avec apposition" "$work/out-mode0.txt" || fail "mode 0" mode0
        pdfsig -nssdir "sql:$token/nssdb" "$work/pdfsig.pdf" 2>/dev/null | grep -q 'Signature is Valid' || fail "pdfsig signature" pdfsig
        seconds[$key.chain]=$(calc "${seconds[$key.mode1]} + ${seconds[$key.clean]} + ${seconds[$key.pdfsig]}")
        memory[$key.chain]=${memory[$key.mode1]}
        for step in clean pdfsig; do
            [ "${memory[$key.$step]}" -gt "${memory[$key.chain]}" ] && memory[$key.chain]=${memory[$key.$step]}
        done
        strace -f -c -e trace=lseek -o "$work/strace.txt" "${cmd_mode1[@]}" >/dev/null 2>&1 </dev/null || true
        lseeks[$key]=$(awk '$NF == "lseek" { print $4 }' "$work/strace.txt")
        lseeks[$key]=${lseeks[$key]:-0}
    done
done
echo "load average at the end: $(load)" >&2

echo
echo "Times: fastest of $repeat runs (s) and ratio to the reference, against the target"
printf '%-13s %6s %7s | %7s %7s %5s %-6s | %7s %7s %5s %-6s | %7s %7s %5s %-6s | %8s\n' shape pages MB \
    analysis trace ratio "<=1.0" mode1 qpdf ratio "<=1.5" mode0 chain ratio "<=1.2" "m1 lseek"
for shape in "${shapes[@]}"; do
    for pages in "${pages_list[@]}"; do
        key="$shape.$pages"
        printf '%-13s %6s %7s' "$shape" "$pages" "$(mb "${source[$key]}")"
        for pair in analysis:trace:1.0 mode1:qpdf:1.5 mode0:chain:1.2; do
            IFS=: read -r ours reference target <<<"$pair"
            a=${seconds[$key.$ours]} b=${seconds[$key.$reference]}
            printf ' | %7.3f %7.3f %5s %-6s' "$a" "$b" "$(ratio "$a" "$b")" "$(verdict "$a" "$target * $b")"
        done
        printf ' | %8s\n' "${lseeks[$key]}"
    done
done
echo "(aims: analysis 0.5x mutool trace, mode 1 1.0x the qpdf rewrite; chain = a mode-1 run +"
echo " mutool clean -ggg of its output + pdfsig -add-signature of the cleaned file)"

echo
echo "Peak memory (MB) and its ratio to the source's size; target <= 2.0 from 200 pages on"
printf '%-13s %6s %7s | %7s %5s %-6s | %7s %5s %-6s | %7s %5s %-6s | %7s %7s %7s\n' shape pages source \
    analysis ratio "" mode1 ratio "" mode0 ratio "" trace qpdf chain
for shape in "${shapes[@]}"; do
    for pages in "${pages_list[@]}"; do
        key="$shape.$pages"
        printf '%-13s %6s %7s' "$shape" "$pages" "$(mb "${source[$key]}")"
        for ours in analysis mode1 mode0; do
            m=${memory[$key.$ours]}
            v="-"
            [ "$pages" -ge 200 ] && v=$(verdict "$m" "2 * ${source[$key]}")
            printf ' | %7s %5s %-6s' "$(mb "$m")" "$(ratio "$m" "${source[$key]}")" "$v"
        done
        printf ' | %7s %7s %7s\n' "$(mb "${memory[$key.trace]}")" "$(mb "${memory[$key.qpdf]}")" "$(mb "${memory[$key.chain]}")"
    done
done

echo
echo "Where mode 1's time goes: the page analysis alone and the stamping alone, against qpdf"
printf '%-13s %6s | %7s %7s %7s %7s | %9s %9s %9s\n' shape pages mode1 analysis stamping qpdf "an/mode1" "st/qpdf" "st mem/src"
for shape in "${shapes[@]}"; do
    for pages in "${pages_list[@]}"; do
        key="$shape.$pages"
        printf '%-13s %6s | %7.3f %7.3f %7.3f %7.3f | %9s %9s %9s\n' "$shape" "$pages" "${seconds[$key.mode1]}" \
            "${seconds[$key.analysis]}" "${seconds[$key.stamp]}" "${seconds[$key.qpdf]}" \
            "$(ratio "${seconds[$key.analysis]}" "${seconds[$key.mode1]}")" \
            "$(ratio "${seconds[$key.stamp]}" "${seconds[$key.qpdf]}")" "$(ratio "${memory[$key.stamp]}" "${source[$key]}")"
    done
done

if [ "${#pages_list[@]}" -gt 1 ]; then
    echo
    echo "Growth with the page count (factor of each time from one document to the next)"
    printf '%-13s %13s %6s | %8s %8s %8s %8s %8s %8s\n' shape pages "bytes" analysis trace mode1 qpdf mode0 chain
    for shape in "${shapes[@]}"; do
        for ((i = 1; i < ${#pages_list[@]}; ++i)); do
            a="$shape.${pages_list[i - 1]}" b="$shape.${pages_list[i]}"
            printf '%-13s %13s %6s |' "$shape" "${pages_list[i - 1]} -> ${pages_list[i]}" "$(ratio "${source[$b]}" "${source[$a]}")"
            for name in analysis trace mode1 qpdf mode0 chain; do
                printf ' %8s' "$(ratio "${seconds[$b.$name]}" "${seconds[$a.$name]}")"
            done
            echo
        done
    done
fi
