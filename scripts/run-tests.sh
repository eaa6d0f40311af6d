#!/usr/bin/env bash
# Set-up, then the whole test suite in a build with a short pause (build-tests/).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build-tests -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSALOGRAPH_DURATION_MS=300 >/dev/null
cmake --build build-tests -j"$(nproc)"
ctest --test-dir build-tests -j"$(nproc)" --output-on-failure --timeout 900
