#pragma once
// A test PKI on a SoftHSM2 token, made once per test process by scripts/make_test_token.sh.
#include <string>

namespace testsupport {

struct TestToken {
    std::string folder;         // everything the script made
    std::string softhsmConf;    // the value of SOFTHSM2_CONF that reaches the token
    std::string softhsmModule;  // SoftHSM2's own PKCS#11 module
    std::string nssDatabase;    // "sql:<folder>": an NSS database trusting the test CA, for pdfsig -nssdir
    std::string caCertificate;  // PEM file of the test CA
    std::string pin;            // the user PIN, "1234"
    // SHA-1 thumbprints, 40 upper-case hexadecimal digits.
    std::string rsaThumbprint;      // RSA-2048 signer, key on the token
    std::string ecdsaThumbprint;    // ECDSA P-256 signer, key on the token
    std::string noKeyThumbprint;    // a certificate on the token without a key
    std::string expiredThumbprint;  // an expired signer, key on the token
    std::string caThumbprint;       // the CA certificate, also on the token without a key
    std::string alwaysAuthenticateThumbprint;  // RSA key asking for the PIN at each signature
};

// Makes the token on first use and sets SOFTHSM2_CONF in this process's environment, so that
// the proxy module and child processes reach it. The folder is removed when the process ends.
const TestToken& testToken();

} // namespace testsupport
