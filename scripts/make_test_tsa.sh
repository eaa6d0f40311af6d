#!/bin/sh
# Makes a throwaway RFC 3161 time-stamping authority for tests and demonstrations:
#   tsa-ca.pem / tsa-ca.key   a test root that signs the TSA certificate
#   tsa.pem / tsa.key         the TSA certificate (extended key usage: timeStamping, critical)
#   tsa.cnf                   an `openssl ts -reply` configuration; section tsa_reject
#                             accepts SHA-512 imprints only, so SHA-256 requests are refused
# Usage: make_test_tsa.sh <folder>   (the folder is created if needed)
set -eu

if [ $# -ne 1 ]; then
    echo "usage: $0 <folder>" >&2
    exit 2
fi
mkdir -p "$1"
dir=$(cd "$1" && pwd)
cd "$dir"

openssl ecparam -name prime256v1 -genkey -noout -out tsa-ca.key
openssl req -x509 -new -key tsa-ca.key -sha256 -days 3650 -subj "/CN=Tessalograph Test TSA Root" \
    -addext "basicConstraints=critical,CA:true" \
    -addext "keyUsage=critical,keyCertSign,cRLSign" \
    -out tsa-ca.pem

openssl ecparam -name prime256v1 -genkey -noout -out tsa.key
openssl req -new -key tsa.key -subj "/CN=Tessalograph Test TSA" -out tsa.csr
cat > tsa-ext.cnf <<'EXT'
[ tsa_ext ]
basicConstraints = critical,CA:false
keyUsage = critical,digitalSignature
extendedKeyUsage = critical,timeStamping
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
EXT
openssl x509 -req -in tsa.csr -CA tsa-ca.pem -CAkey tsa-ca.key -set_serial 2 -days 3650 -sha256 \
    -extfile tsa-ext.cnf -extensions tsa_ext -out tsa.pem
rm -f tsa.csr tsa-ext.cnf

echo 01 > tsaserial
section() {
    cat <<SECTION
[ $1 ]
serial = $dir/tsaserial
crypto_device = builtin
signer_cert = $dir/tsa.pem
certs = $dir/tsa-ca.pem
signer_key = $dir/tsa.key
signer_digest = sha256
default_policy = 1.2.3.4.1
digests = $2
accuracy = secs:1
ordering = yes
tsa_name = yes
ess_cert_id_chain = no
ess_cert_id_alg = sha256

SECTION
}
{
    printf '[ tsa ]\ndefault_tsa = tsa_config1\n\n'
    section tsa_config1 "sha256, sha384, sha512"
    section tsa_reject "sha512"
} > tsa.cnf
