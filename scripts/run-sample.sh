#!/usr/bin/env bash
# The main job on the bundled sample: a simple signature (mode 1) into out/.
set -euo pipefail
cd "$(dirname "$0")/.."
mkdir -p out
status=0
./build/tessalograph 1 "$(pwd)/samples/sample.pdf" "$(pwd)/out/sample-signe-simple.pdf" "" -1 "" -1 0 "" "" || status=$?
echo
echo "exit code: $status"
echo "signed file: $(pwd)/out/sample-signe-simple.pdf"
exit "$status"
