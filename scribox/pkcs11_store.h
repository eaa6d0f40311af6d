#pragma once
// The certificate store: every initialised token of one PKCS#11 module, through libp11.
#include <memory>
#include <string>
#include <vector>

#include <openssl/evp.h>

#include "scribox/certificate_data.h"

struct PKCS11_ctx_st;
struct PKCS11_slot_st;
struct ui_method_st;

namespace scribox {

class SecretText;

using KeyPointer = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

class Pkcs11Store : public std::enable_shared_from_this<Pkcs11Store> {
public:
    // Loads the module and lists its tokens. Fails with EngineError.
    static std::shared_ptr<Pkcs11Store> open(const std::string& modulePath);
    ~Pkcs11Store();
    Pkcs11Store(const Pkcs11Store&) = delete;
    Pkcs11Store& operator=(const Pkcs11Store&) = delete;

    // The certificates that have a key pair with the same CKA_ID on their token; read
    // without logging in. Their issuers are looked up among all the tokens' certificates.
    std::vector<std::shared_ptr<const CertificateData>> signingCertificates();
    // Whether a token holds the certificate of this thumbprint without any key for it.
    bool holdsWithoutKey(const std::string& thumbprint) const;
    bool hasTokens() const { return tokenCount_ > 0; }
    // A token whose objects could not be listed (the PKCS#11 error in a sentence), or empty:
    // the store is then incomplete, not merely without the certificate asked for.
    const std::string& unreadableToken() const { return unreadableToken_; }

    // Logs in to the certificate's token with the PIN (one attempt) and returns a handle
    // on its private key; the key itself stays on the token. The PIN stays in use until
    // endSigning() for keys that ask for it again at each signature.
    KeyPointer privateKeyFor(const CertificateData& certificate, const SecretText& pin);
    // Logs out and lets the tokens go, which wipes libp11's own copy of the PIN. Every key
    // handle must be freed before. The store lists nothing and signs nothing afterwards.
    void endSigning();

private:
    explicit Pkcs11Store(PKCS11_ctx_st* context);
    void readTokens();

    PKCS11_ctx_st* context_;
    PKCS11_slot_st* slots_ = nullptr;
    unsigned int slotCount_ = 0;
    std::vector<unsigned int> tokenSlots_;  // slot index of each initialised token
    unsigned int tokenCount_ = 0;
    std::vector<CertificateData> signing_;  // without the store pointer, which would make a cycle
    std::vector<std::string> withoutKey_;  // thumbprints
    std::string unreadableToken_;
    ui_method_st* pinReader_ = nullptr;
};

} // namespace scribox
