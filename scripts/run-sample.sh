#!/usr/bin/env bash
# The main job on the bundled sample: a simple signature (mode 1), then a probative one
# (mode 0) with a throwaway token and time-stamp server. Results go to out/.
set -euo pipefail
cd "$(dirname "$0")/.."
mkdir -p out
status=0
echo "=== mode 1: simple signature ==="
./build/tessalograph 1 "$(pwd)/samples/sample.pdf" "$(pwd)/out/sample-signe-simple.pdf" "" -1 "" -1 0 "" "" || status=$?
echo
echo "exit code: $status"
echo "signed file: $(pwd)/out/sample-signe-simple.pdf"
[ "$status" -eq 0 ] || exit "$status"
echo
echo "=== mode 0: probative signature ==="
bash scripts/run-sample-mode0.sh
