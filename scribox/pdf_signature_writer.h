#pragma once
// A signature added to a PDF as an incremental update: every byte of the source stays as it
// was, the signature field, its widget and appearance, the signature dictionary (PAdES) and
// the certification entries come after it.
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include <podofo/podofo.h>

#include "scribox/cms_signature.h"

namespace scribox {

struct SignaturePlacement {
    int page = 1;                    // 1-based
    PoDoFo::PdfRect rectangle;       // PDF points on that page
    bool visible = true;
    std::vector<std::string> lines;  // text of the appearance (UTF-8)
    std::string fontPath;
};

struct SignatureRequest {
    SignaturePlacement placement;
    std::string reason;    // UTF-8; empty: left out
    std::string location;  // UTF-8; empty: left out
    bool certify = false;  // DocMDP, form filling and further signatures allowed
    bool pdfA = false;     // PDF/A identification before the update
    std::time_t signingTime = 0;
};

// Makes the CMS for the SHA-256 digest of the signed byte ranges.
using CmsMaker = std::function<std::string(const unsigned char (&digest)[Sha256Length])>;

struct SignedUpdate {
    std::vector<unsigned char> bytes;  // what follows the source in the signed document; empty
                                       // when the CMS did not fit
    std::size_t cmsSize = 0;           // size of the CMS that was made
};

// Adds the signature to the document loaded from `source`, with `room` bytes reserved for the
// CMS, and signs it. The update is written apart: the signed document is the source followed
// by the update's bytes, and the document no longer needs the source once this returns. When
// the CMS is larger than the room, nothing usable is returned (bytes empty, cmsSize says how
// much is needed) and the document must be loaded again to retry. Fails with EngineError.
SignedUpdate writeSignatureUpdate(PoDoFo::PdfMemDocument& document, const std::vector<unsigned char>& source,
                                  const SignatureRequest& request, std::size_t room, const CmsMaker& makeCms);

} // namespace scribox
