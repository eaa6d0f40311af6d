#!/usr/bin/env bash
# Runs the sanitizer build's program in mode 1 on every PDF given: the zone search loads the
# page-analysis library and analyses the file, then the stamping loads and writes it. Lists
# every run that a sanitizer stopped (exit 86), that a signal ended or that ran past the time
# limit, with the report; refused or damaged files end with the program's own codes and pass.
# Usage: bash tests/sanitizer/check-pdfs.sh BUILD_DIR PDF...   (JOBS=n runs n side by side,
# LIMIT=seconds per file, 600 by default)
set -uo pipefail
build="$(cd "$1" && pwd)"
shift
source "$(dirname "${BASH_SOURCE[0]}")/options.sh"
export LIMIT="${LIMIT:-600}" BUILD="$build"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export WORK="$work"

check_one() {
    local pdf="$1"
    local run="$WORK/$$-$RANDOM"
    mkdir -p "$run"
    timeout -s KILL "$LIMIT" "$BUILD/tessalograph" 1 "$pdf" "$run/out.pdf" "" -1 "" -1 0 "" "" >"$run/log" 2>&1
    local status=$?
    case "$status" in
        86) echo "SANITIZER $pdf"; grep -E "ERROR|runtime error|leak of|^    #[0-9]+ " "$run/log" | head -40 ;;
        137) echo "TIME LIMIT $pdf" ;;
        1[3-5][0-9]) echo "SIGNAL $((status - 128)) $pdf"; tail -5 "$run/log" ;;
    esac
    rm -rf "$run"
}
export -f check_one

printf '%s\0' "$@" | xargs -0 -n 1 -P "${JOBS:-2}" bash -c 'check_one "$0"' >"$work/findings"
cat "$work/findings"
found=$(grep -cE '^(SANITIZER|TIME LIMIT|SIGNAL) ' "$work/findings")
echo "$# files, $found with findings"
[ "$found" -eq 0 ]
