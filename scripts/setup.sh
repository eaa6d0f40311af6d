#!/usr/bin/env bash
# Installs the Debian packages the project needs and builds the program folder build/.
# Usage: bash scripts/setup.sh [extra cmake arguments]
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-packages.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSALOGRAPH_BUILD_TESTS=OFF "$@" >/dev/null
cmake --build build -j"$(nproc)"
echo "Program folder: $(pwd)/build"
