#pragma once
// Decoding a stream through its filters with a bound on what comes out.
#include <cstddef>
#include <functional>

namespace PoDoFo {
class PdfObject;
class PdfStream;
}

enum class StreamDecoding {
    Complete,  // every byte decoded
    Cut,       // more than the bound: what came before was handed over
    Damaged,   // the data or its filters failed; what came before was handed over
};

// Decodes `stream` (the stream of `owner`, whose dictionary names its filters) and hands the
// decoded bytes to `sink`, at most `maxBytes` of them. The encoded data is fed to the
// decoders in pieces, and feeding stops once the bound is passed, so a stream that inflates
// without end costs one piece of work beyond it; nothing is thrown through the library's
// decoders, which leak their state when an output fails.
StreamDecoding decodeStream(const PoDoFo::PdfStream& stream, const PoDoFo::PdfObject& owner, size_t maxBytes,
                            const std::function<void(const char*, size_t)>& sink);
