/*
 * Silences PoDoFo's console logging and debug output, and turns its errors into short text: the
 * message for the error code, else its name, else a fixed fallback.
 */
#include "pdf/pdf_library.h"

#include <podofo/podofo.h>

void quietPdfLibrary()
{
    PoDoFo::PdfError::EnableLogging(false);
    PoDoFo::PdfError::EnableDebug(false);
}

std::string pdfErrorText(const PoDoFo::PdfError& error)
{
    const char* message = PoDoFo::PdfError::ErrorMessage(error.GetError());
    if (message != nullptr && *message != '\0') return message;
    const char* name = PoDoFo::PdfError::ErrorName(error.GetError());
    return name != nullptr ? name : "inconnue";
}

std::string describePdfError(const PoDoFo::PdfError& error)
{
    std::string text = pdfErrorText(error);
    // Only the first call-stack entry with non-empty information is appended; any later ones are
    // left out.
    for (const auto& info : error.GetCallstack()) {
        if (!info.GetInformation().empty()) {
            text += " (" + info.GetInformation() + ")";
            break;
        }
    }
    return text;
}
