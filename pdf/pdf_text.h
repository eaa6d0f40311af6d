#pragma once
// Text strings for a PDF. PoDoFo's UTF-8 reader runs past the end of a malformed sequence, so
// no text reaches it without being made valid UTF-8 first.
#include <string>

namespace PoDoFo {
class PdfString;
}

// A PDF text string of any bytes: valid UTF-8 as it is, other bytes read as Windows-1252
// (validUtf8Text).
PoDoFo::PdfString pdfTextString(const std::string& text);
