#pragma once
// The developer extension that a PAdES signature (ETSI.CAdES.detached) in a PDF older than
// 2.0 declares in the catalog: ESIC, extension level 2 of PDF 1.7.
#include <vector>

namespace PoDoFo {
class PdfMemDocument;
}

namespace scribox {

// Declares the extension in the catalog of the update when the document (header and
// catalog /Version, read from `source`) is below PDF 2.0; other developer extensions stay.
// A document below 1.7 is raised to 1.7 in its catalog, the version the extension builds on.
void declarePadesExtension(PoDoFo::PdfMemDocument& document, const std::vector<unsigned char>& source);

} // namespace scribox
