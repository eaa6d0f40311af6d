#!/usr/bin/env bash
# The main job's probative signature (mode 0) on the bundled sample, with a throwaway
# SoftHSM2 token and a throwaway time-stamp server on 127.0.0.1 that this script makes,
# uses and removes. The signed file goes to out/; pdfsig then judges it against the
# throwaway CA. Nothing here is for real signatures: the keys are made for the demo.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
mkdir -p out
demo=$(mktemp -d)
server_pid=
cleanup() {
    if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
    rm -rf "$demo"
}
trap cleanup EXIT

sh scripts/make_test_token.sh "$demo/token" >/dev/null 2>&1
sh scripts/make_test_tsa.sh "$demo/tsa" >/dev/null 2>&1
python3 scripts/test_tsa_server.py "$demo/tsa" >"$demo/port" &
server_pid=$!
# The server writes its port once it listens; a loaded machine may take a while.
while [ ! -s "$demo/port" ] && kill -0 "$server_pid" 2>/dev/null; do sleep 0.1; done
port=$(head -n 1 "$demo/port")

cat >"$demo/tessalograph.ini" <<INI
TimeStampServerUrl = http://127.0.0.1:$port/TSAServer.aspx
Pkcs11Module = /usr/lib/softhsm/libsofthsm2.so
INI
export SOFTHSM2_CONF="$demo/token/softhsm2.conf"
export TESSALOGRAPH_CONFIG="$demo/tessalograph.ini"

thumbprint=$(cat "$demo/token/rsa.sha1")
status=0
./build/tessalograph 0 "$root/samples/sample.pdf" "$root/out/sample-signe-probant.pdf" "$thumbprint" -1 1234 -1 1 \
    "Approbation du document" "Paris" || status=$?
echo
echo "exit code: $status"
if [ -f out/sample-signe-probant.pdf ]; then
    echo "signed file: $root/out/sample-signe-probant.pdf"
    pdfsig -nssdir "sql:$demo/token/nssdb" out/sample-signe-probant.pdf || true
fi
exit "$status"
