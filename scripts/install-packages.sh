#!/usr/bin/env bash
# Installs, with apt-get, the Debian packages of scripts/packages.txt and any named on the
# command line that are not installed yet.
set -euo pipefail
cd "$(dirname "$0")/.."
missing=()
for package in $(cat scripts/packages.txt) "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if [ "${#missing[@]}" -gt 0 ]; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
