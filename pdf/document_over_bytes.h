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
// Fails with the PDF library's own error.
std::unique_ptr<PoDoFo::PdfMemDocument> loadDocumentOverBytes(const std::vector<unsigned char>& bytes,
                                                              bool forUpdate);
