#!/bin/sh
# Makes a test PKI and a SoftHSM2 token holding its signing keys, for the tests and the demo.
#
#   scripts/make_test_token.sh FOLDER
#
# FOLDER receives:
#   softhsm2.conf, tokens/      the token (label "tessalograph-test", user PIN 1234, SO PIN 5678);
#                               export SOFTHSM2_CONF=FOLDER/softhsm2.conf to reach it
#   ca.pem                      the test CA (also stored on the token, without key)
#   rsa.pem ecdsa.pem           signer certificates (RSA-2048, ECDSA P-256), keys on the token
#   nokey.pem                   a certificate on the token without any key
#   expired.pem                 an expired signer certificate, key on the token
#   always.pem                  a signer whose key, made on the token, asks for the PIN at each
#                               signature (CKA_ALWAYS_AUTHENTICATE, as on qualified-signature cards)
#   *.sha1                      each certificate's SHA-1 thumbprint, 40 upper-case hex digits
#   nssdb/                      an NSS database trusting the CA (pdfsig -nssdir sql:FOLDER/nssdb)
# Nothing is read from the network. The keys are for tests only.
set -eu

if [ $# -ne 1 ]; then
    echo "usage: $0 FOLDER" >&2
    exit 2
fi
mkdir -p "$1"
DIR=$(cd "$1" && pwd)
SOFTHSM_MODULE=${SOFTHSM_MODULE:-/usr/lib/softhsm/libsofthsm2.so}
LABEL=tessalograph-test
PIN=1234
PKI="$DIR/pki"
mkdir -p "$PKI" "$DIR/tokens"
rm -rf "$DIR/tokens/"* "$DIR/nssdb"

cat > "$DIR/softhsm2.conf" <<CONF
directories.tokendir = $DIR/tokens
objectstore.backend = file
log.level = ERROR
slots.removable = false
CONF
SOFTHSM2_CONF="$DIR/softhsm2.conf"
export SOFTHSM2_CONF

# The CA and a minimal configuration for "openssl ca", which can set any validity period.
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$PKI/ca.key" -out "$DIR/ca.pem" -days 3650 \
    -subj "/C=FR/O=Tessalograph Test/CN=Tessalograph Test CA" \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
: > "$PKI/index.txt"
echo 1000 > "$PKI/serial"
cat > "$PKI/ca.cnf" <<CONF
[ ca ]
default_ca = test_ca
[ test_ca ]
dir = $PKI
database = $PKI/index.txt
serial = $PKI/serial
new_certs_dir = $PKI
certificate = $DIR/ca.pem
private_key = $PKI/ca.key
default_md = sha256
policy = anything
unique_subject = no
copy_extensions = none
x509_extensions = signer
[ anything ]
countryName = optional
organizationName = optional
organizationalUnitName = optional
commonName = supplied
emailAddress = optional
[ signer ]
basicConstraints = critical,CA:FALSE
keyUsage = critical,digitalSignature,nonRepudiation
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
CONF

# signer NAME KEYSPEC SUBJECT [STARTDATE ENDDATE]: a key and a certificate issued by the CA.
signer() {
    name=$1; keyspec=$2; subject=$3
    case $keyspec in
        rsa) openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out "$PKI/$name.key" 2>/dev/null ;;
        ec) openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "$PKI/$name.key" 2>/dev/null ;;
    esac
    openssl req -new -key "$PKI/$name.key" -subj "$subject" -out "$PKI/$name.csr"
    if [ $# -ge 5 ]; then
        validity="-startdate $4 -enddate $5"
    else
        validity="-days 1825"
    fi
    # shellcheck disable=SC2086
    openssl ca -batch -config "$PKI/ca.cnf" -in "$PKI/$name.csr" -out "$DIR/$name.pem" -notext $validity 2>/dev/null
    openssl pkcs8 -topk8 -nocrypt -in "$PKI/$name.key" -out "$PKI/$name.p8"
}

signer rsa rsa "/C=FR/O=Tessalograph Test/OU=Signatures/CN=Test Signer RSA"
signer ecdsa ec "/C=FR/O=Tessalograph Test/CN=Test Signer ECDSA"
signer nokey rsa "/C=FR/O=Tessalograph Test/CN=Test Certificate Without Key"
signer expired rsa "/C=FR/O=Tessalograph Test/CN=Test Signer Expired" 20200101000000Z 20210101000000Z

softhsm2-util --init-token --free --label "$LABEL" --so-pin 5678 --pin "$PIN" >/dev/null

# put NAME ID [key]: the certificate, and with "key" its key pair, under one CKA_ID.
put() {
    if [ $# -ge 3 ]; then
        softhsm2-util --import "$PKI/$1.p8" --token "$LABEL" --label "$1" --id "$2" --pin "$PIN" >/dev/null
    fi
    openssl x509 -in "$DIR/$1.pem" -outform DER -out "$PKI/$1.der"
    pkcs11-tool --module "$SOFTHSM_MODULE" --token-label "$LABEL" --login --pin "$PIN" \
        --write-object "$PKI/$1.der" --type cert --id "$2" --label "$1" >/dev/null 2>&1
}
put rsa 01 key
put ecdsa 02 key
put nokey 03
put expired 04 key
put ca 10

# A key pair generated on the token with CKA_ALWAYS_AUTHENTICATE, and a certificate for it.
pkcs11-tool --module "$SOFTHSM_MODULE" --token-label "$LABEL" --login --pin "$PIN" \
    --keypairgen --key-type rsa:2048 --id 05 --label always --always-auth >/dev/null 2>&1
pkcs11-tool --module "$SOFTHSM_MODULE" --token-label "$LABEL" \
    --read-object --type pubkey --id 05 -o "$PKI/always.pub.der" >/dev/null 2>&1
openssl pkey -pubin -inform DER -in "$PKI/always.pub.der" -out "$PKI/always.pub.pem"
openssl req -new -newkey rsa:2048 -nodes -keyout "$PKI/throwaway.key" -out "$PKI/always.csr" \
    -subj "/C=FR/O=Tessalograph Test/CN=Test Signer Always Authenticate" 2>/dev/null
printf 'basicConstraints = critical,CA:FALSE\nkeyUsage = critical,digitalSignature,nonRepudiation\nsubjectKeyIdentifier = hash\nauthorityKeyIdentifier = keyid\n' \
    > "$PKI/always.ext"
# The request carries a throwaway key; the certificate gets the token's public key instead.
openssl x509 -req -in "$PKI/always.csr" -force_pubkey "$PKI/always.pub.pem" -CA "$DIR/ca.pem" -CAkey "$PKI/ca.key" \
    -set_serial 2000 -days 1825 -sha256 -extfile "$PKI/always.ext" -out "$DIR/always.pem" 2>/dev/null
put always 05

for name in ca rsa ecdsa nokey expired always; do
    openssl x509 -in "$DIR/$name.pem" -noout -fingerprint -sha1 | sed 's/.*=//; s/://g' > "$DIR/$name.sha1"
done

mkdir -p "$DIR/nssdb"
certutil -N -d "sql:$DIR/nssdb" --empty-password
certutil -A -d "sql:$DIR/nssdb" -n "Tessalograph Test CA" -t "CT,C,C" -i "$DIR/ca.pem"

echo "token ready in $DIR (SOFTHSM2_CONF=$DIR/softhsm2.conf, PIN $PIN)"
