#include "scribox/pdf_document.h"

#include "pdf/document_over_bytes.h"
#include "pdf/pdf_library.h"
#include "scribox/scribox.h"

namespace scribox {

std::unique_ptr<PoDoFo::PdfMemDocument> loadDocumentForUpdate(const std::vector<unsigned char>& bytes)
{
    if (bytes.empty()) throw EngineError("le document PDF a signer est vide");
    quietPdfLibrary();
    std::unique_ptr<PoDoFo::PdfMemDocument> document;
    try {
        document = loadDocumentOverBytes(bytes, true);
    } catch (const PoDoFo::PdfError& error) {
        if (error.GetError() == PoDoFo::ePdfError_InvalidPassword) {
            throw EngineError("le document PDF est chiffre et ne peut pas etre signe");
        }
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
