#pragma once
// Loading the document to sign.
#include <memory>
#include <string>
#include <vector>

#include <podofo/podofo.h>

namespace scribox {

// Loads bytes for an incremental update. Fails with EngineError: not a PDF, damaged,
// encrypted (an update of an encrypted file cannot be written), or without pages.
// The document reads `bytes` in place: they must outlive it.
std::unique_ptr<PoDoFo::PdfMemDocument> loadDocumentForUpdate(const std::vector<unsigned char>& bytes);

} // namespace scribox
