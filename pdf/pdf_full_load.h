#pragma once

namespace PoDoFo {
class PdfMemDocument;
}

// The PDF library reads a document's objects only when they are first used. This reads all
// of them now, so that a damaged source fails while it is opened, not halfway through the
// writing of the stamped copy. Fails with the PDF library's own error.
void loadEveryObject(PoDoFo::PdfMemDocument& document);
