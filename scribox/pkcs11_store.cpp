/*
 * Opens a PKCS#11 module through libp11 and lists the initialised tokens once, when the store is
 * opened. Each certificate is filed as a signing certificate when a private or public key shares
 * its CKA_ID, or otherwise by thumbprint as held without a key; issuer chains are built from all
 * certificates the tokens hold. Callers get copies of the signing entries that hold a shared_ptr
 * to the store, which keeps the module loaded while they are used. privateKeyFor logs in with the
 * run's PIN and finds the key; endSigning logs out and releases the slots, after which
 * privateKeyFor throws until certificates are loaded again. The OpenSSL error queue is cleared
 * after each step so that old errors do not leak into later messages.
 */
#include "scribox/pkcs11_store.h"

#include "scribox/openssl_error.h"

#include <chrono>
#include <cstdio>
#include <thread>
#include <cstring>

#include <libp11.h>
#include <openssl/err.h>
#include <openssl/ui.h>
#include <openssl/x509v3.h>

#include "scribox/scribox.h"
#include "scribox/secure_text.h"
#include "scribox/x509_names.h"

namespace scribox {
namespace {

// PKCS#11 return values that deserve their own sentence.
constexpr unsigned long PinIncorrect = 0xA0;
constexpr unsigned long PinInvalid = 0xA1;
constexpr unsigned long PinLengthRange = 0xA2;
constexpr unsigned long PinExpired = 0xA3;
constexpr unsigned long PinLocked = 0xA4;
constexpr unsigned long GeneralError = 0x05;
constexpr unsigned long UserAlreadyLoggedIn = 0x102;
constexpr int LoginAttempts = 3;  // also for the key's listing

// Drains the whole OpenSSL error queue and keeps the reason of the last entry coming from libp11's
// CKR library. It returns 0 when there is none, and the queue is empty afterwards either way.
unsigned long lastTokenCode()
{
    unsigned long token = 0;
    for (unsigned long code = ERR_get_error(); code != 0; code = ERR_get_error()) {
        if (ERR_GET_LIB(code) == ERR_get_CKR_code()) token = ERR_GET_REASON(code);
    }
    return token;
}

// A PKCS#11 return value in hexadecimal, for a message.
std::string tokenErrorText(unsigned long code)
{
    char text[32];
    // 0xA0, for instance, gives "CKR 0x000000A0"; 0 gives the unknown-error text instead.
    std::snprintf(text, sizeof text, "CKR 0x%08lX", code);
    return code == 0 ? std::string("erreur inconnue") : std::string(text);
}

bool sameId(const unsigned char* a, size_t aLength, const unsigned char* b, size_t bLength)
{
    // Empty IDs never match, so a certificate without CKA_ID is never paired with a key that also
    // lacks one.
    return aLength > 0 && aLength == bLength && std::memcmp(a, b, aLength) == 0;
}

// Keys that ask for the PIN at each signature (CKA_ALWAYS_AUTHENTICATE) make libp11 ask
// through an OpenSSL UI; this one answers with the run's PIN instead of a console prompt.
int readPin(UI* ui, UI_STRING* request)
{
    // The user data is the SecretText that privateKeyFor hands to PKCS11_set_ui_method. With none
    // set, 0 reports failure to the OpenSSL UI.
    const auto* pin = static_cast<const SecretText*>(UI_get0_user_data(ui));
    if (pin == nullptr) return 0;
    const int type = UI_get_string_type(request);
    // UI_set_result returns 0 on success, which maps to 1 here. Other string types, such as info
    // and error texts, are accepted without action, and writeNothing keeps them off the console.
    if (type == UIT_PROMPT || type == UIT_VERIFY) return UI_set_result(ui, request, pin->c_str()) == 0 ? 1 : 0;
    return 1;
}

int writeNothing(UI*, UI_STRING*) { return 1; }

} // namespace

X509Pointer sharedCertificate(X509* certificate)
{
    // Takes an extra reference, so the returned pointer stays valid after libp11 releases its
    // certificate list with the slots.
    X509_up_ref(certificate);
    return X509Pointer(certificate, X509_free);
}

std::shared_ptr<Pkcs11Store> Pkcs11Store::open(const std::string& modulePath)
{
    // Clears the queue so that errors from earlier work do not end up in this store's messages.
    ERR_clear_error();
    PKCS11_CTX* context = PKCS11_CTX_new();
    if (context == nullptr) throw StoreUnreadableError("le module PKCS#11 ne peut pas etre prepare (memoire insuffisante)");
    if (PKCS11_CTX_load(context, modulePath.c_str()) != 0) {
        PKCS11_CTX_free(context);
        ERR_clear_error();
        throw StoreUnreadableError("le module PKCS#11 [" + modulePath +
                          "] ne peut pas etre charge : ce n'est pas un module PKCS#11 utilisable");
    }
    std::shared_ptr<Pkcs11Store> store(new Pkcs11Store(context));
    // If the token listing throws, the store already owns the context, and its destructor frees
    // it.
    store->readTokens();
    return store;
}

Pkcs11Store::Pkcs11Store(PKCS11_CTX* context) : context_(context) {}

Pkcs11Store::~Pkcs11Store()
{
    signing_.clear();
    withoutKey_.clear();
    // slots_ is null after endSigning or a failed listing, so the slots are never released twice.
    if (slots_ != nullptr) PKCS11_release_all_slots(context_, slots_, slotCount_);
    PKCS11_CTX_unload(context_);
    PKCS11_CTX_free(context_);
    if (pinReader_ != nullptr) UI_destroy_method(pinReader_);
    ERR_clear_error();
}

void Pkcs11Store::readTokens()
{
    if (PKCS11_enumerate_slots(context_, &slots_, &slotCount_) != 0) {
        // Reset so that the destructor does not release slots that were never obtained.
        slots_ = nullptr;
        slotCount_ = 0;
        throw StoreUnreadableError("les lecteurs du module PKCS#11 ne peuvent pas etre lus (" + takeOpenSslError("") + ")");
    }
    std::vector<X509Pointer> all;
    for (unsigned int s = 0; s < slotCount_; ++s) {
        PKCS11_SLOT* slot = &slots_[s];
        // A token that is not initialised (SoftHSM keeps a spare one) holds nothing.
        if (slot->token == nullptr || !slot->token->initialized) continue;
        // The index points into tokenSlots_, not slots_; privateKeyFor maps it back to the slot.
        const size_t tokenIndex = tokenSlots_.size();
        tokenSlots_.push_back(s);
        // Counts every initialised token, including one that then proves unreadable.
        ++tokenCount_;

        // A token that cannot list its objects (busy, removed, failing) offers nothing; the
        // others still count, and the store says it is incomplete.
        PKCS11_CERT* certificates = nullptr;
        unsigned int certificateCount = 0;
        PKCS11_KEY* privateKeys = nullptr;
        unsigned int privateCount = 0;
        PKCS11_KEY* publicKeys = nullptr;
        unsigned int publicCount = 0;
        if (PKCS11_enumerate_certs(slot->token, &certificates, &certificateCount) != 0 ||
            PKCS11_enumerate_keys(slot->token, &privateKeys, &privateCount) != 0 ||
            PKCS11_enumerate_public_keys(slot->token, &publicKeys, &publicCount) != 0) {
            // Only the first unreadable token's message is kept.
            if (unreadableToken_.empty()) {
                unreadableToken_ = "le jeton [" + std::string(slot->token->label != nullptr ? slot->token->label : "") +
                                   "] ne peut pas etre lu (" + tokenErrorText(lastTokenCode()) + ")";
            }
            ERR_clear_error();
            continue;
        }
        ERR_clear_error();

        for (unsigned int c = 0; c < certificateCount; ++c) {
            const PKCS11_CERT& certificate = certificates[c];
            if (certificate.x509 == nullptr) continue;
            // Every certificate goes into the pool, with or without a key, so that CA certificates
            // can complete the chains.
            all.push_back(sharedCertificate(certificate.x509));
            // Before login a private key may be hidden; its public half, with the same
            // CKA_ID, stands for the pair.
            bool hasKey = false;
            for (unsigned int k = 0; k < privateCount && !hasKey; ++k) {
                hasKey = sameId(privateKeys[k].id, privateKeys[k].id_len, certificate.id, certificate.id_len);
            }
            for (unsigned int k = 0; k < publicCount && !hasKey; ++k) {
                hasKey = sameId(publicKeys[k].id, publicKeys[k].id_len, certificate.id, certificate.id_len);
            }
            if (!hasKey) {
                withoutKey_.push_back(thumbprintOf(certificate.x509));
                continue;
            }
            CertificateData data;
            data.certificate = sharedCertificate(certificate.x509);
            data.thumbprint = thumbprintOf(certificate.x509);
            data.tokenIndex = tokenIndex;
            data.tokenLabel = slot->token->label != nullptr ? slot->token->label : "";
            signing_.push_back(std::move(data));
        }
    }
    // The chain of each signing certificate, as far as the tokens hold it.
    for (auto& data : signing_) {
        X509* current = data.certificate.get();
        // Stops at a self-issued certificate, at a missing issuer, or after 8 levels, which also
        // ends any loop. When several candidates qualify, the last one in the pool wins.
        for (int depth = 0; depth < 8 && X509_check_issued(current, current) != X509_V_OK; ++depth) {
            X509* issuer = nullptr;
            for (const auto& candidate : all) {
                if (X509_check_issued(candidate.get(), current) == X509_V_OK) issuer = candidate.get();
            }
            if (issuer == nullptr) break;
            data.issuers.push_back(sharedCertificate(issuer));
            current = issuer;
        }
    }
    ERR_clear_error();
}

std::vector<std::shared_ptr<const CertificateData>> Pkcs11Store::signingCertificates()
{
    std::vector<std::shared_ptr<const CertificateData>> result;
    for (const auto& data : signing_) {
        // Each call hands out fresh copies that point to the store; the stored entries hold no
        // such pointer, so the store never references itself.
        auto copy = std::make_shared<CertificateData>(data);
        copy->store = shared_from_this();
        result.push_back(std::move(copy));
    }
    return result;
}

bool Pkcs11Store::holdsWithoutKey(const std::string& thumbprint) const
{
    for (const auto& other : withoutKey_) {
        if (other == thumbprint) return true;
    }
    return false;
}

KeyPointer Pkcs11Store::privateKeyFor(const CertificateData& certificate, const SecretText& pin)
{
    // After endSigning, slots_ is null and tokenSlots_ is empty, so certificates handed out
    // earlier fail here.
    if (slots_ == nullptr || certificate.tokenIndex >= tokenSlots_.size()) {
        throw EngineError("le jeton du certificat n'est plus ouvert : le certificat doit etre charge de nouveau");
    }
    PKCS11_SLOT* slot = &slots_[tokenSlots_[certificate.tokenIndex]];
    const std::string token = "[" + certificate.tokenLabel + "]";
    ERR_clear_error();

    if (pinReader_ == nullptr) {
        pinReader_ = UI_create_method("tessalograph PIN");
        UI_method_set_reader(pinReader_, readPin);
        UI_method_set_writer(pinReader_, writeNothing);
    }
    // libp11 keeps this pointer until endSigning clears it, so the PIN has to outlive any signing
    // done with the key. readPin only reads through it.
    PKCS11_set_ui_method(context_, pinReader_, const_cast<SecretText*>(&pin));

    int loggedIn = 0;
    // A failed query is treated as not logged in, which leads to a login attempt.
    if (PKCS11_is_logged_in(slot, 0, &loggedIn) != 0) loggedIn = 0;
    if (!loggedIn && slot->token->loginRequired) {
        if (slot->token->userPinLocked) throw EngineError("le code PIN du jeton " + token + " est bloque");
        // A refused PIN is not tried again, so the token's retry counter moves once per run at
        // most. A token busy with another process (SoftHSM answers CKR_GENERAL_ERROR before it
        // looks at the PIN) is asked again a little later.
        const char* pinText = slot->token->secureLogin && pin.empty() ? nullptr : pin.c_str();
        unsigned long code = 0;
        for (int attempt = 1; attempt <= LoginAttempts; ++attempt) {
            // Success gives 0. Otherwise the CKR reason is taken, and the error queue is emptied
            // as a side effect.
            code = PKCS11_login(slot, 0, pinText) == 0 ? 0 : lastTokenCode();
            if (code != GeneralError) break;
            // Waits 100 ms, then 200 ms; no wait follows the third attempt.
            if (attempt < LoginAttempts) std::this_thread::sleep_for(std::chrono::milliseconds(100 * attempt));
        }
        // An already logged-in user counts as success, like 0.
        if (code != 0 && code != UserAlreadyLoggedIn) {
            switch (code) {
            case PinIncorrect:
                throw EngineError("le code PIN est refuse par le jeton " + token + " (code PIN incorrect)");
            case PinInvalid:
            case PinLengthRange:
                throw EngineError("le code PIN n'a pas la forme attendue par le jeton " + token);
            case PinExpired:
                throw EngineError("le code PIN du jeton " + token + " a expire et doit etre change");
            case PinLocked:
                throw EngineError("le code PIN du jeton " + token + " est bloque");
            default:
                throw EngineError("la connexion au jeton " + token + " a echoue (" + tokenErrorText(code) + ")");
            }
        }
    }

    PKCS11_CERT* certificates = nullptr;
    unsigned int certificateCount = 0;
    if (PKCS11_enumerate_certs(slot->token, &certificates, &certificateCount) != 0) {
        throw EngineError("les certificats du jeton " + token + " ne peuvent pas etre lus (" + takeOpenSslError("") + ")");
    }
    for (unsigned int c = 0; c < certificateCount; ++c) {
        // The certificate is matched by content with X509_cmp, not by position, so a listing in
        // another order still finds it.
        if (certificates[c].x509 == nullptr || X509_cmp(certificates[c].x509, certificate.certificate.get()) != 0) {
            continue;
        }
        // The key's listing, like the login, can meet a token busy with another process.
        PKCS11_KEY* key = nullptr;
        for (int attempt = 1; attempt <= LoginAttempts && key == nullptr; ++attempt) {
            key = PKCS11_find_key(&certificates[c]);
            if (key == nullptr && attempt < LoginAttempts) std::this_thread::sleep_for(std::chrono::milliseconds(100 * attempt));
        }
        // No key after all attempts: this leaves the loop and ends with the no-private-key error
        // below.
        if (key == nullptr) break;
        EVP_PKEY* handle = PKCS11_get_private_key(key);
        if (handle == nullptr) {
            throw EngineError("la cle privee du certificat ne peut pas etre utilisee sur le jeton " + token + " (" +
                              takeOpenSslError("") + ")");
        }
        ERR_clear_error();
        return KeyPointer(handle, EVP_PKEY_free);
    }
    ERR_clear_error();
    throw EngineError("le certificat d'empreinte [" + certificate.thumbprint + "] n'a pas de cle privee sur le jeton " +
                      token);
}

void Pkcs11Store::endSigning()
{
    // The PIN pointer is dropped before anything else, so libp11 can no longer reach it.
    PKCS11_set_ui_method(context_, nullptr, nullptr);
    if (slots_ == nullptr) return;
    for (unsigned int slot : tokenSlots_) {
        int loggedIn = 0;
        // Logs out only where a session is actually logged in.
        if (PKCS11_is_logged_in(&slots_[slot], 0, &loggedIn) == 0 && loggedIn) PKCS11_logout(&slots_[slot]);
    }
    PKCS11_release_all_slots(context_, slots_, slotCount_);
    slots_ = nullptr;
    slotCount_ = 0;
    tokenSlots_.clear();
    // Copies already handed out keep their data, but their tokenIndex now fails the check in
    // privateKeyFor.
    signing_.clear();
    ERR_clear_error();
}

} // namespace scribox
