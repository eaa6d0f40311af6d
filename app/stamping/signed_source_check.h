#pragma once
// A source that is already signed cannot be signed by this tool: both modes write the whole
// file anew, which breaks every earlier signature's byte range.
#include <stdexcept>

namespace PoDoFo {
class PdfMemDocument;
}

struct SignedSourceError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Fails with SignedSourceError, whose text says why, when the document carries a signed
// signature field, a certification (DocMDP) or usage rights (UR, UR3). An empty signature
// field is no signature.
void refuseSignedSource(PoDoFo::PdfMemDocument& document);
