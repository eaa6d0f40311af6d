/*
 * Adding PDF/A identification always fails with an EngineError, the document untouched.
 */
#include "platform/signing/pdfa_identification.h"

#include "platform/signing/scribox.h"

namespace scribox {

void addPdfAIdentification(PoDoFo::PdfMemDocument&)
{
    throw EngineError("PDF/A output is not built yet");
}

} // namespace scribox
