#!/usr/bin/env bash
# Installs the Debian packages the project needs and builds the program folder build/.
# Usage: bash scripts/setup.sh [extra cmake arguments]
set -euo pipefail
cd "$(dirname "$0")/.."

install_packages() {
    local missing=()
    while read -r package; do
        [ -n "$package" ] || continue
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
    done < scripts/packages.txt
    if [ "${#missing[@]}" -gt 0 ]; then
        local sudo=""
        [ "$(id -u)" -eq 0 ] || sudo="sudo"
        $sudo apt-get update -qq
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
    fi
}

install_packages
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSALOGRAPH_BUILD_TESTS=OFF "$@" >/dev/null
cmake --build build -j"$(nproc)"
echo "Program folder: $(pwd)/build"
