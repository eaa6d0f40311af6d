#pragma once
// PDF documents parsed from bytes in memory or from a file read a piece at a time, never
// through PoDoFo's own file device (which seeks for every token), and never before the bytes
// are known to be safe for its parser.
#include <memory>
#include <string>
#include <vector>

namespace PoDoFo {
class PdfMemDocument;
}

// Loads the document from `bytes`, which PoDoFo reads where they lie: its own buffer device
// would hold two more copies of the file for as long as the document lives. The bytes must
// outlive the document. forUpdate keeps what an incremental update needs of the original.
// Fails with the PDF library's own error, as loadCheckedDocument says.
std::unique_ptr<PoDoFo::PdfMemDocument> loadDocumentOverBytes(const std::vector<unsigned char>& bytes,
                                                              bool forUpdate);

// Loads the document from the regular file at `path`, read a piece at a time: the file is
// never held whole in memory. It stays open while the document or any of its objects lives.
// Fails with WholeFileError when the file cannot be opened, otherwise as loadDocumentOverBytes.
std::unique_ptr<PoDoFo::PdfMemDocument> loadDocumentFromFile(const std::string& path);
