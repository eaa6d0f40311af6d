#pragma once
// What every user of the PDF library (the stamping, the signing engine, the page analysis)
// needs of it in the same way.
#include <string>

namespace PoDoFo {
class PdfError;
}

// PoDoFo reports on the console by default; the tool's report must not mix with it. Every load
// of a document (loadDocumentOverBytes) does this first.
void quietPdfLibrary();

// PoDoFo's error as a short text: its message, or its name when it has none.
std::string pdfErrorText(const PoDoFo::PdfError& error);

// The same, followed by the first detail of its call stack, between parentheses.
std::string describePdfError(const PoDoFo::PdfError& error);
