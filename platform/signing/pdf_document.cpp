/*
 * Loads PDF bytes for an incremental update and turns each failure of the PDF library into an
 * EngineError whose message carries the library's own description.
 */
#include "platform/signing/pdf_document.h"

#include "platform/signing/scribox.h"

namespace scribox {

// Takes the library's message for the error code, its name when that message is null or empty, and
// adds the first non-empty detail found on the error's call stack.
std::string describePdfError(const PoDoFo::PdfError& error)
{
    std::string text = PoDoFo::PdfError::ErrorMessage(error.GetError()) ? PoDoFo::PdfError::ErrorMessage(error.GetError()) : "";
    if (text.empty()) text = PoDoFo::PdfError::ErrorName(error.GetError());
    for (const auto& info : error.GetCallstack()) {
        if (!info.GetInformation().empty()) {
            text += " (" + info.GetInformation() + ")";
            break;
        }
    }
    return text;
}

std::unique_ptr<PoDoFo::PdfMemDocument> loadDocumentForUpdate(const std::vector<unsigned char>& bytes)
{
    if (bytes.empty()) throw EngineError("le document PDF a signer est vide");
    // The library's own diagnostics would mix with the run's report on the console.
    PoDoFo::PdfError::EnableLogging(false);
    PoDoFo::PdfError::EnableDebug(false);
    auto document = std::make_unique<PoDoFo::PdfMemDocument>();
    try {
        // The third argument loads the document for update, so a later save can append to the
        // original bytes.
        document->LoadFromBuffer(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()), true);
    } catch (const PoDoFo::PdfError& error) {
        // A document the library cannot open for lack of its password fails here; one it does open
        // despite encryption is caught by GetEncrypted below.
        if (error.GetError() == PoDoFo::ePdfError_InvalidPassword) {
            throw EngineError("le document PDF est chiffre et ne peut pas etre signe");
        }
        throw EngineError("le document PDF ne peut pas etre lu : " + describePdfError(error));
    }
    if (document->GetEncrypted()) throw EngineError("le document PDF est chiffre et ne peut pas etre signe");
    try {
        // Counting pages reads the page tree, whose errors come back as PdfError.
        if (document->GetPageCount() < 1) throw EngineError("le document PDF n'a aucune page");
    } catch (const PoDoFo::PdfError& error) {
        throw EngineError("les pages du document PDF ne peuvent pas etre lues : " + describePdfError(error));
    }
    return document;
}

} // namespace scribox
