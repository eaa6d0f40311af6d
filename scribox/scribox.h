#pragma once
// The signing engine: a certificate store on PKCS#11 tokens, CMS (PAdES) signatures made
// on the token, visible certification signatures written as an incremental update,
// RFC 3161 time stamps and PDF/A identification.
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace scribox {

// Every failure of the engine; the message is a sentence meant for the user.
struct EngineError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The certificate store cannot be read: its module does not load, or a token answers its
// listing with an error. Unlike a certificate that is not in the store, no choice from the
// store's list can make up for it.
struct StoreUnreadableError : EngineError {
    using EngineError::EngineError;
};

// Room that a signature's incremental update takes after the document, at most in practice:
// the CMS with its time stamp, the appearance and its font subset, the PDF/A metadata and
// output profile.
constexpr std::size_t UpdateRoom = 1024 * 1024;

// Values of the engine's enumerations that callers pass.
constexpr int SearchByThumbprint = 8;    // DigitalCertificateSearchCriteria: SHA-1 thumbprint
constexpr int ScopeAllTokens = 0;        // DigitalCertificateScope
constexpr int BasicLocationDefault = 0;  // BasicSignatureLocation
constexpr int CertifyFormFilling = 0;    // CertifyMethod: certification, form filling and signatures allowed
constexpr int SimpleName = 0;            // name type of GetNameInfo

// A signature rectangle in PDF points: lower left corner, then size.
struct Rectangle {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

struct CertificateData;

// A certificate of the store, with the token object that holds its private key.
class X509Certificate2 {
public:
    X509Certificate2();
    explicit X509Certificate2(std::shared_ptr<const CertificateData> data);
    bool empty() const;
    // Name type 0: the subject's (or issuer's) simple name. Fails on an empty certificate.
    std::wstring GetNameInfo(int nameType, bool forIssuer) const;
    const std::shared_ptr<const CertificateData>& data() const { return data_; }

private:
    std::shared_ptr<const CertificateData> data_;
};

// Where time stamps come from.
class TSAConfiguration {
public:
    // An absolute http or https URL; anything else fails.
    void setServerURL(const std::string& url);
    const std::string& ServerURL() const { return serverUrl_; }

private:
    std::string serverUrl_;
};

// What the engine reaches outside itself.
struct EngineEnvironment {
    std::string pkcs11Module;  // the PKCS#11 module of the certificate store; empty: p11-kit's proxy
    std::istream* input;       // the selection list reads the choice here
    std::ostream* output;      // and shows the list here
};

class Scribox {
public:
    explicit Scribox(EngineEnvironment environment);
    ~Scribox();
    Scribox(const Scribox&) = delete;
    Scribox& operator=(const Scribox&) = delete;

    // The document's bytes become the signed document's: bytes with UpdateRoom of spare
    // capacity take the signature without being copied.
    void LoadPDFDocument(std::vector<unsigned char> bytes);

    // Search: criteria 8 compares searchText with the SHA-1 thumbprints of the store
    // (hexadecimal, case and blanks ignored). Fails when nothing matches, with
    // StoreUnreadableError when the store could not be read whole.
    X509Certificate2 LoadCertificate(bool, int searchCriteria, const std::wstring& searchText, int scope);
    // Selection: shows the store's certificates as a numbered list and reads the choice.
    // Fails with StoreUnreadableError rather than show the list of a store read in part.
    X509Certificate2 LoadCertificate(bool, const std::wstring& text, const std::wstring& title,
                                     const std::wstring& message, int scope);

    TSAConfiguration& TimeStamping() { return timeStamping_; }

    // Signs with the properties below and returns the whole signed document, made of the
    // loaded bytes (which the engine holds no more: load a document again to sign again).
    std::vector<unsigned char> ApplyDigitalSignature();

    // Properties.
    X509Certificate2 DigitalSignatureCertificate;
    std::wstring SmartCardPIN;  // cleared once used
    std::wstring SigningReason;
    std::wstring SigningLocation;
    bool SaveAsPDFA = false;
    std::wstring FontFile;
    bool VisibleSignature = false;
    int SignatureBasicPosition = BasicLocationDefault;
    int32_t SignaturePage = 1;
    std::optional<Rectangle> SignaturePosition;
    std::wstring SignatureText;
    int CertifySignature = -1;  // -1: an ordinary approval signature

private:
    struct State;
    EngineEnvironment environment_;
    TSAConfiguration timeStamping_;
    std::unique_ptr<State> state_;
};

} // namespace scribox
