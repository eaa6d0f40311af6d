#!/usr/bin/env bash
# Set-up, then the whole test suite in a build with a short pause (build-tests/), then the
# same suite in an AddressSanitizer + UndefinedBehaviorSanitizer build (build-asan/).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build-tests -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSALOGRAPH_DURATION_MS=300 >/dev/null
cmake --build build-tests -j"$(nproc)"
ctest --test-dir build-tests -j"$(nproc)" --output-on-failure --timeout 900

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSALOGRAPH_DURATION_MS=300 -DTESSALOGRAPH_SANITIZE=ON >/dev/null
cmake --build build-asan -j"$(nproc)"
(
    source tests/sanitizer/options.sh
    ctest --test-dir build-asan -j"$(nproc)" --output-on-failure --timeout 900
)
