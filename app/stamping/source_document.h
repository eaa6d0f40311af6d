#pragma once
// A PDF document parsed from a file read in pieces.
#include <memory>
#include <string>

namespace PoDoFo {
class PdfMemDocument;
}

// Loads the document from the regular file at `path`, read a piece at a time: the file is
// never held whole in memory, and the library's own file device, which seeks for every
// token, is not used. The file stays open while the document or any of its objects lives.
// Fails with WholeFileError when the file cannot be opened, otherwise with the PDF
// library's own error.
std::unique_ptr<PoDoFo::PdfMemDocument> loadSourceDocument(const std::string& path);
