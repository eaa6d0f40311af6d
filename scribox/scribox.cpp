#include "scribox/scribox.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <thread>
#include <istream>
#include <ostream>

#include "scribox/certificate_data.h"
#include "scribox/cms_signature.h"
#include "pdf/default_place.h"
#include "pdf/pdf_library.h"
#include "pdf/signature_fields.h"
#include "scribox/pdf_document.h"
#include "scribox/pdf_signature_writer.h"
#include "scribox/pkcs11_store.h"
#include "scribox/secure_text.h"
#include "scribox/selection_list.h"
#include "scribox/signature_appearance.h"
#include "scribox/signing_time.h"
#include "scribox/timestamp_client.h"
#include "scribox/x509_names.h"
#include "platform/system_code_page.h"

namespace scribox {
namespace {

// Where the signature goes when only its page is given: the default place of the stamp.
constexpr Rectangle DefaultRectangle{defaultPlace::x, defaultPlace::y, defaultPlace::width, defaultPlace::height};

std::vector<std::string> textLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::string line;
    for (char c : text) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else if (c != '\r') {
            line += c;
        }
    }
    lines.push_back(line);
    return lines;
}

// When a signature ends, however it ends, the token is logged out and let go, which also wipes
// libp11's copy of the PIN; a later lookup opens the store again. Made before the key, which
// must be freed first.
class SigningSession {
public:
    SigningSession(const CertificateData& certificate, std::shared_ptr<Pkcs11Store>& openStore)
        : certificate_(certificate), openStore_(openStore)
    {
    }
    ~SigningSession()
    {
        certificate_.store->endSigning();
        openStore_.reset();
    }
    SigningSession(const SigningSession&) = delete;
    SigningSession& operator=(const SigningSession&) = delete;

private:
    const CertificateData& certificate_;
    std::shared_ptr<Pkcs11Store>& openStore_;
};

} // namespace

struct Scribox::State {
    std::vector<unsigned char> source;
    std::unique_ptr<PoDoFo::PdfMemDocument> document;  // loaded from source, not yet changed
    std::shared_ptr<Pkcs11Store> store;
};

X509Certificate2::X509Certificate2() = default;
X509Certificate2::X509Certificate2(std::shared_ptr<const CertificateData> data) : data_(std::move(data)) {}
bool X509Certificate2::empty() const { return !data_; }

std::wstring X509Certificate2::GetNameInfo(int nameType, bool forIssuer) const
{
    if (!data_) throw EngineError("aucun certificat n'est charge : son nom ne peut pas etre lu");
    if (nameType != SimpleName) throw EngineError("ce type de nom de certificat n'est pas pris en charge");
    X509* certificate = data_->certificate.get();
    return fromSystemCodePage(simpleName(forIssuer ? X509_get_issuer_name(certificate) : X509_get_subject_name(certificate)));
}

void TSAConfiguration::setServerURL(const std::string& url)
{
    // The address is a setting: it is never shown.
    if (!isAbsoluteHttpUrl(url)) throw EngineError("l'adresse du serveur d'horodatage n'est pas une URL http ou https absolue");
    serverUrl_ = url;
}


Scribox::Scribox(EngineEnvironment environment) : environment_(environment), state_(std::make_unique<State>()) {}

Scribox::~Scribox() { wipe(SmartCardPIN); }

void Scribox::LoadPDFDocument(std::vector<unsigned char> bytes)
{
    state_->document.reset();
    // The document reads the bytes where they are kept: they stay with it.
    state_->source = std::move(bytes);
    try {
        state_->document = loadDocumentForUpdate(state_->source);
    } catch (...) {
        state_->source.clear();
        throw;
    }
}

namespace {

// The module that reaches every token the system registers, as smart cards are reached.
std::string moduleOrDefault(const std::string& module)
{
    return module.empty() ? "/usr/lib/x86_64-linux-gnu/p11-kit-proxy.so" : module;
}

std::shared_ptr<Pkcs11Store> openedStore(std::shared_ptr<Pkcs11Store>& store, const std::string& module)
{
    if (!store) store = Pkcs11Store::open(moduleOrDefault(module));
    return store;
}

// A token that another process is using can look empty, uninitialised or failing for a moment
// (SoftHSM while it rewrites its files, a card reader held by another run): the store is read
// this many times, a little later each time, before a thumbprint is declared absent.
constexpr int StoreReadings = 4;
constexpr std::chrono::milliseconds FirstReadingDelay{100};

std::shared_ptr<const CertificateData> certificateWithThumbprint(Pkcs11Store& store, const std::wstring& wanted)
{
    for (auto& certificate : store.signingCertificates()) {
        if (fromSystemCodePage(certificate->thumbprint) == wanted) return certificate;
    }
    return nullptr;
}

} // namespace

X509Certificate2 Scribox::LoadCertificate(bool, int searchCriteria, const std::wstring& searchText, int scope)
{
    if (searchCriteria != SearchByThumbprint) throw EngineError("ce critere de recherche de certificat n'est pas pris en charge");
    if (scope != ScopeAllTokens) throw EngineError("cette portee de recherche de certificat n'est pas prise en charge");
    const std::wstring wanted = normalisedThumbprint(searchText);
    std::shared_ptr<Pkcs11Store> store;
    for (int reading = 1;; ++reading) {
        try {
            store = openedStore(state_->store, environment_.pkcs11Module);
        } catch (const StoreUnreadableError&) {
            if (reading == StoreReadings) throw;
        }
        if (store) {
            if (auto certificate = certificateWithThumbprint(*store, wanted)) return X509Certificate2(certificate);
        }
        if (reading == StoreReadings) break;
        // Closed before it is opened again: a module finalised late would finalise the new one.
        store.reset();
        state_->store.reset();
        std::this_thread::sleep_for(FirstReadingDelay * reading);
    }
    if (!store->unreadableToken().empty()) throw StoreUnreadableError(store->unreadableToken());
    if (!store->hasTokens()) {
        throw EngineError("aucun jeton (carte a puce ou cle USB) n'est present pour le module PKCS#11 [" +
                          moduleOrDefault(environment_.pkcs11Module) + "]");
    }
    const std::string shown = toSystemCodePage(wanted);
    if (store->holdsWithoutKey(shown)) {
        throw EngineError("le certificat d'empreinte [" + shown + "] n'a pas de cle privee sur son jeton");
    }
    throw EngineError("aucun certificat avec cle privee ne correspond a l'empreinte [" + shown + "]");
}

X509Certificate2 Scribox::LoadCertificate(bool, const std::wstring&, const std::wstring& title, const std::wstring& message,
                                          int scope)
{
    if (scope != ScopeAllTokens) throw EngineError("cette portee de recherche de certificat n'est pas prise en charge");
    if (environment_.input == nullptr || environment_.output == nullptr) {
        throw EngineError("la liste des certificats ne peut pas etre affichee");
    }
    auto store = openedStore(state_->store, environment_.pkcs11Module);
    if (!store->unreadableToken().empty()) throw StoreUnreadableError(store->unreadableToken());
    // In a stable order: a token lists its objects in an order of its own, which SoftHSM
    // changes whenever a login rewrites its files, and the user's number must mean the same
    // certificate from one run to the next.
    std::vector<std::shared_ptr<const CertificateData>> certificates = store->signingCertificates();
    std::sort(certificates.begin(), certificates.end(), [](const auto& a, const auto& b) {
        const std::string aName = simpleName(X509_get_subject_name(a->certificate.get()));
        const std::string bName = simpleName(X509_get_subject_name(b->certificate.get()));
        return aName != bName ? aName < bName : a->thumbprint < b->thumbprint;
    });
    std::vector<ListedCertificate> listed;
    const std::time_t now = std::time(nullptr);
    for (const auto& certificate : certificates) {
        X509* x509 = certificate->certificate.get();
        listed.push_back({simpleName(X509_get_subject_name(x509)), simpleName(X509_get_issuer_name(x509)),
                          dateText(X509_get0_notBefore(x509)), dateText(X509_get0_notAfter(x509)), hasExpired(x509, now),
                          certificate->thumbprint});
    }
    const std::size_t chosen =
        chooseCertificate(listed, toSystemCodePage(title), toSystemCodePage(message), *environment_.input, *environment_.output);
    return X509Certificate2(certificates[chosen]);
}

std::vector<unsigned char> Scribox::ApplyDigitalSignature()
{
    SecretText pin(SmartCardPIN);  // SmartCardPIN is cleared from here on
    if (state_->source.empty()) throw EngineError("aucun document PDF n'est charge");
    const auto certificate = DigitalSignatureCertificate.data();
    if (!certificate || !certificate->store) throw EngineError("aucun certificat de signature n'est choisi");
    if (SignatureBasicPosition != BasicLocationDefault) throw EngineError("cette position de signature n'est pas prise en charge");
    if (CertifySignature != -1 && CertifySignature != CertifyFormFilling) {
        throw EngineError("ce mode de certification n'est pas pris en charge");
    }
    const Rectangle rectangle = SignaturePosition.value_or(DefaultRectangle);
    if (VisibleSignature && (rectangle.width <= 0 || rectangle.height <= 0)) {
        throw EngineError("le rectangle de la signature visible est vide");
    }

    try {
        const SigningSession session(*certificate, state_->store);
        if (!state_->document) state_->document = loadDocumentForUpdate(state_->source);
        const std::time_t now = std::time(nullptr);
        SignatureRequest request;
        request.placement.page = SignaturePage;
        request.placement.rectangle = PoDoFo::PdfRect(rectangle.x, rectangle.y, rectangle.width, rectangle.height);
        request.placement.visible = VisibleSignature;
        if (VisibleSignature) {
            request.placement.lines = SignatureText.empty()
                ? std::vector<std::string>{validUtf8Text(simpleName(X509_get_subject_name(certificate->certificate.get()))),
                                           displayDate(now)}
                : textLines(toUtf8Text(SignatureText));
            request.placement.fontPath = signatureFontPath(toSystemCodePage(FontFile));
        }
        request.reason = toUtf8Text(SigningReason);
        request.location = toUtf8Text(SigningLocation);
        // A certification must be the document's first signature: asked of a document that
        // already carries one, it is refused rather than turned into something else.
        request.certify = CertifySignature == CertifyFormFilling;
        if (request.certify && findEarlierSignature(*state_->document) != EarlierSignature::None) {
            throw EngineError("le document porte deja une signature : une certification doit en etre la premiere signature");
        }
        request.pdfA = SaveAsPDFA;
        request.signingTime = now;

        CmsSigner signer;
        signer.certificate = certificate->certificate.get();
        for (const auto& issuer : certificate->issuers) signer.issuers.push_back(issuer.get());
        signer.timeStampUrl = timeStamping_.ServerURL();
        SignedUpdate update;
        {
            KeyPointer key = certificate->store->privateKeyFor(*certificate, pin);
            signer.key = key.get();
            const CmsMaker makeCms = [&signer](const unsigned char(&digest)[Sha256Length]) {
                return makeDetachedCms(digest, signer);
            };
            std::size_t room = estimatedCmsSize(signer);
            auto document = std::move(state_->document);
            update = writeSignatureUpdate(*document, state_->source, request, room, makeCms);
            if (update.bytes.empty()) {
                // Too small (a larger time-stamp token than foreseen): once more with room to spare.
                room = update.cmsSize + (signer.timeStampUrl.empty() ? 512 : 4096);
                document.reset();
                document = loadDocumentForUpdate(state_->source);
                update = writeSignatureUpdate(*document, state_->source, request, room, makeCms);
            }
        }
        if (update.bytes.empty()) {
            throw EngineError("la signature (" + std::to_string(update.cmsSize) +
                              " octets) ne tient pas dans la place reservee du document");
        }
        // The document is gone and the source read no more: the signed document is the
        // source's own buffer with the update after it (no copy when the loaded bytes came
        // with UpdateRoom to spare).
        std::vector<unsigned char> signedDocument = std::move(state_->source);
        signedDocument.insert(signedDocument.end(), update.bytes.begin(), update.bytes.end());
        return signedDocument;
    } catch (const PoDoFo::PdfError& error) {
        throw EngineError("le document PDF ne peut pas etre signe : " + describePdfError(error));
    }
}

} // namespace scribox
