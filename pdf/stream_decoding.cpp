/*
 * Decodes a PDF stream into a caller's sink with a cap on the output. BoundedSink sits at the end
 * of the filter chain: it passes bytes on until maxBytes are used, then only records the cut.
 * PiecewiseInput sits in front of the decoders and feeds them 64 KiB at a time, stopping once the
 * sink reports a cut. When there are no filters, decodeStream copies the raw bytes straight into
 * the sink.
 */
#include "pdf/stream_decoding.h"

#include <algorithm>
#include <memory>

#include <podofo/podofo.h>

using namespace PoDoFo;

namespace {

// Decoded bytes: handed to the sink up to the bound, counted beyond it.
class BoundedSink : public PdfOutputStream {
public:
    BoundedSink(size_t maxBytes, const std::function<void(const char*, size_t)>& sink) : room_(maxBytes), sink_(sink) {}

    pdf_long Write(const char* buffer, pdf_long length) override
    {
        const size_t size = length > 0 ? static_cast<size_t>(length) : 0;
        const size_t kept = std::min(size, room_);
        if (kept > 0) sink_(buffer, kept);
        room_ -= kept;
        if (kept < size) cut_ = true;
        // The whole length is reported as written even when bytes were dropped, so the decoders
        // upstream never see a short write.
        return length;
    }
    void Close() override {}

    bool cut() const { return cut_; }

private:
    size_t room_;
    const std::function<void(const char*, size_t)>& sink_;
    bool cut_ = false;
};

// Encoded bytes: passed on to the decoders in pieces, until the decoded ones pass the bound.
class PiecewiseInput : public PdfOutputStream {
public:
    PiecewiseInput(PdfOutputStream& decoder, const BoundedSink& decoded) : decoder_(decoder), decoded_(decoded) {}

    pdf_long Write(const char* buffer, pdf_long length) override
    {
        constexpr pdf_long piece = 65536;
        // The cut is checked before each piece: for a 200 KiB write whose first piece fills the
        // sink, only that piece reaches the decoder.
        for (pdf_long at = 0; at < length && !decoded_.cut(); at += piece) {
            decoder_.Write(buffer + at, std::min(piece, length - at));
        }
        return length;
    }
    void Close() override {}

private:
    PdfOutputStream& decoder_;
    const BoundedSink& decoded_;
};

} // namespace

StreamDecoding decodeStream(const PdfStream& stream, const PdfObject& owner, size_t maxBytes,
                            const std::function<void(const char*, size_t)>& sink)
{
    BoundedSink decoded(maxBytes, sink);
    try {
        const TVecFilters filters = PdfFilterFactory::CreateFilterList(&owner);
        if (filters.empty()) {
            stream.GetCopy(&decoded);
        } else {
            const std::unique_ptr<PdfOutputStream> decoder(
                PdfFilterFactory::CreateDecodeStream(filters, &decoded, &owner.GetDictionary()));
            PiecewiseInput encoded(*decoder, decoded);
            stream.GetCopy(&encoded);
            decoder->Close();
        }
    } catch (const PdfError&) {
        // A library error raised after the bound was passed is reported as Cut, not Damaged.
        return decoded.cut() ? StreamDecoding::Cut : StreamDecoding::Damaged;
    }
    return decoded.cut() ? StreamDecoding::Cut : StreamDecoding::Complete;
}
