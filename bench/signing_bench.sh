#!/bin/sh
# Compares the signing engine with pdfsig -add-signature (poppler, NSS) on the same file
# and the same SoftHSM2 key.
#   bench/signing_bench.sh BUILD_DIR [PAGES] [RUNS]
# Builds bench/signing_bench (make signing_bench), makes a throwaway token and a document of
# PAGES pages (default 200), and prints median wall times.
set -eu
BUILD=$(cd "$1" && pwd)
PAGES=${2:-200}
RUNS=${3:-5}
HERE=$(cd "$(dirname "$0")" && pwd)
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

make -C "$BUILD" signing_bench >/dev/null
"$HERE/../scripts/make_test_token.sh" "$WORK/token" >/dev/null
SOFTHSM2_CONF="$WORK/token/softhsm2.conf"
export SOFTHSM2_CONF
python3 "$HERE/make_documents.py" "$WORK/doc.pdf" "$PAGES" >/dev/null
THUMBPRINT=$(cat "$WORK/token/rsa.sha1")

echo "== engine (RSA-2048 on SoftHSM2, p11-kit proxy)"
"$BUILD/bench/signing_bench" "$WORK/doc.pdf" "$THUMBPRINT" 1234 "$RUNS"

# NSS reaches the same token through the SoftHSM2 module.
mkdir "$WORK/nss"
certutil -N -d "sql:$WORK/nss" --empty-password
echo | modutil -force -add softhsm -libfile /usr/lib/softhsm/libsofthsm2.so -dbdir "sql:$WORK/nss" >/dev/null
# pdfsig 22.12 crashes with -etsi on a PKCS#11 key, and at exit after signing (NSS shutdown
# in SoftHSM2): the file it wrote is what counts.
echo "== pdfsig -add-signature (adbe.pkcs7.detached; same file, same key)"
times=""
for run in $(seq "$RUNS"); do
    start=$(date +%s%N)
    pdfsig -nssdir "sql:$WORK/nss" -nss-pwd 1234 -kpw 1234 -add-signature -new-signature-field-name "Bench$run" \
        -nick "tessalograph-test:rsa" "$WORK/doc.pdf" "$WORK/pdfsig-$run.pdf" >/dev/null 2>&1 || true
    end=$(date +%s%N)
    [ -s "$WORK/pdfsig-$run.pdf" ] || { echo "pdfsig did not sign"; exit 1; }
    times="$times $(( (end - start) / 1000000 ))"
done
echo "$times" | tr ' ' '\n' | sed '/^$/d' | sort -n | awk '{ a[NR] = $1 } END { printf "pdfsig signature:          %9d ms (median of %d runs)\n", a[int((NR + 1) / 2)], NR }'
echo "input $(stat -c %s "$WORK/doc.pdf") bytes, pdfsig output $(stat -c %s "$WORK/pdfsig-1.pdf") bytes"
