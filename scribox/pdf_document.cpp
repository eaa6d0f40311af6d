#include "scribox/pdf_document.h"

#include <podofo/podofo.h>

#include "pdf/document_loading.h"
#include "pdf/pdf_library.h"
#include "scribox/scribox.h"

namespace scribox {
namespace {

// The engine signs no encrypted document, so it never decrypts one. PoDoFo, when decryption
// is on, authenticates every encrypted document it opens, and leaks in doing so; with every
// algorithm off for the load, an encrypted document fails at its encryption dictionary and
// nothing is made of it.
class DecryptionOff {
public:
    DecryptionOff() : enabled_(PoDoFo::PdfEncrypt::GetEnabledEncryptionAlgorithms())
    {
        PoDoFo::PdfEncrypt::SetEnabledEncryptionAlgorithms(0);
    }
    ~DecryptionOff() { PoDoFo::PdfEncrypt::SetEnabledEncryptionAlgorithms(enabled_); }
    DecryptionOff(const DecryptionOff&) = delete;
    DecryptionOff& operator=(const DecryptionOff&) = delete;

private:
    int enabled_;
};

bool failedAtEncryption(const PoDoFo::PdfError& error)
{
    if (error.GetError() == PoDoFo::ePdfError_InvalidPassword) return true;
    if (error.GetError() != PoDoFo::ePdfError_UnsupportedFilter) return false;
    for (const auto& info : error.GetCallstack()) {
        if (info.GetInformation().find("ncryption") != std::string::npos) return true;
    }
    return false;
}

} // namespace

std::unique_ptr<PoDoFo::PdfMemDocument> loadDocumentForUpdate(const std::vector<unsigned char>& bytes)
{
    if (bytes.empty()) throw EngineError("le document PDF a signer est vide");
    quietPdfLibrary();
    std::unique_ptr<PoDoFo::PdfMemDocument> document;
    try {
        const DecryptionOff decryptionOff;
        document = loadDocumentOverBytes(bytes, true);
    } catch (const PoDoFo::PdfError& error) {
        if (failedAtEncryption(error)) throw EngineError("le document PDF est chiffre et ne peut pas etre signe");
        throw EngineError("le document PDF ne peut pas etre lu : " + describePdfError(error));
    }
    if (document->GetEncrypted()) throw EngineError("le document PDF est chiffre et ne peut pas etre signe");
    try {
        if (document->GetPageCount() < 1) throw EngineError("le document PDF n'a aucune page");
    } catch (const PoDoFo::PdfError& error) {
        throw EngineError("les pages du document PDF ne peuvent pas etre lues : " + describePdfError(error));
    }
    return document;
}

} // namespace scribox
