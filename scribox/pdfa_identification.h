#pragma once
// PDF/A-2B identification of a document about to be signed.
namespace PoDoFo {
class PdfMemDocument;
}

namespace scribox {

// Adds (or brings up to date) the XMP metadata with pdfaid part 2 conformance B, an sRGB
// output intent and the document ID, keeping title and dates in step with the Info
// dictionary. Fails with EngineError.
void addPdfAIdentification(PoDoFo::PdfMemDocument& document);

} // namespace scribox
