#pragma once
// What the engine knows of a certificate of the store.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include <openssl/x509.h>

namespace scribox {

class Pkcs11Store;

using X509Pointer = std::shared_ptr<X509>;
X509Pointer sharedCertificate(X509* certificate);  // takes one more reference

struct CertificateData {
    X509Pointer certificate;
    std::string thumbprint;              // SHA-1, 40 upper-case hexadecimal digits
    std::vector<X509Pointer> issuers;    // the chain found on the tokens, nearest issuer first
    std::shared_ptr<Pkcs11Store> store;  // keeps the token reachable
    std::size_t tokenIndex = 0;          // which token of the store holds the key
    std::string tokenLabel;
};

} // namespace scribox
