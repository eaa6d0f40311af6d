#pragma once
#include <string>

namespace PoDoFo {
class PdfMemDocument;
}

// Writes the whole document to `path`, completely or not at all (FileReplacement): the
// output is streamed to the new file, never held whole in memory. Fails with the PDF
// library's own error or WholeFileError.
void writeDocumentCompletely(PoDoFo::PdfMemDocument& document, const std::string& path);
