#pragma once
// A PDF document parsed from bytes that stay with the caller.
#include <memory>
#include <vector>

namespace PoDoFo {
class PdfMemDocument;
}

// Loads the document from `bytes`, which PoDoFo reads where they lie: its own buffer device
// would hold two more copies of the file for as long as the document lives. The bytes must
// outlive the document. forUpdate keeps what an incremental update needs of the original.
// Arrays and dictionaries nested deeper than the library can parse safely, in the file or in
// an object stream, and object streams too large to decode are refused before the library
// parses them. Fails with the PDF library's own error.
std::unique_ptr<PoDoFo::PdfMemDocument> loadDocumentOverBytes(const std::vector<unsigned char>& bytes,
                                                              bool forUpdate);
