#pragma once
// A detached CMS signature for PAdES (CAdES-BES): SHA-256, signed attributes content type,
// message digest and signing-certificate-v2, no signing time. One private-key operation.
#include <string>
#include <vector>

#include <openssl/evp.h>
#include <openssl/x509.h>

namespace scribox {

struct CmsSigner {
    X509* certificate = nullptr;
    std::vector<X509*> issuers;  // included in the CMS after the signer's certificate
    EVP_PKEY* key = nullptr;     // may live on a token
    std::string timeStampUrl;    // empty: no time stamp
};

constexpr std::size_t Sha256Length = 32;

// The DER CMS ContentInfo signing the given SHA-256 digest. Fails with EngineError.
std::string makeDetachedCms(const unsigned char (&digest)[Sha256Length], const CmsSigner& signer);

// Room for the CMS in bytes: the certificates, the signature value, the attributes, and
// an allowance for a time-stamp token when one is asked for.
std::size_t estimatedCmsSize(const CmsSigner& signer);

} // namespace scribox
