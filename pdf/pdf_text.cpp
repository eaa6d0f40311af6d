/*
 * Builds a PoDoFo text string from any bytes by making them valid UTF-8 first.
 */
#include "pdf/pdf_text.h"

#include <podofo/podofo.h>

#include "platform/system_code_page.h"

PoDoFo::PdfString pdfTextString(const std::string& text)
{
    const std::string utf8 = validUtf8Text(text);
    return PoDoFo::PdfString(reinterpret_cast<const PoDoFo::pdf_utf8*>(utf8.c_str()));
}
