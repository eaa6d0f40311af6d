#pragma once
#include <cstddef>
#include <string>

namespace PoDoFo {
class PdfObject;
class PdfVecObjects;
}

// The decoded bytes of a content stream, or of an array of them joined as one content, in
// `content` (emptied first; its room is kept for the next one). Decoding stops at maxBytes,
// what came before kept, so a stream that inflates without end costs bounded memory. A part
// that is not a stream adds nothing.
void decodeContent(const PoDoFo::PdfObject* contents, const PoDoFo::PdfVecObjects& objects, size_t maxBytes,
                   std::string& content);

// The object itself, or the one it refers to (null when the reference leads nowhere).
const PoDoFo::PdfObject* resolved(const PoDoFo::PdfObject* object, const PoDoFo::PdfVecObjects& objects);

// A dictionary entry of `dictionary`, resolved; null when absent or when `dictionary` is not one.
const PoDoFo::PdfObject* entry(const PoDoFo::PdfObject* dictionary, const char* key,
                               const PoDoFo::PdfVecObjects& objects);
