#include "pdf/document_over_bytes.h"

#include <cstdio>
#include <cstring>
#include <string>

#include <podofo/podofo.h>

#include "pdf/nesting_scan.h"
#include "pdf/pdf_library.h"
#include "pdf/stream_decoding.h"

namespace {

// An object stream is decoded whole into memory by the library; beyond this it is refused.
constexpr size_t maximumObjectStreamBytes = size_t(256) << 20;

[[noreturn]] void refuseNesting()
{
    PODOFO_RAISE_ERROR_INFO(PoDoFo::ePdfError_BrokenFile,
                            "objets imbriques sur plus de " + std::to_string(maximumPdfNesting) + " niveaux");
}

// The library's input device over the caller's bytes, behaving as its file device does: a
// position past the end may be set and reads there find the end, the end is reported once a
// read has met it, and a seek forgets it.
class BytesDevice : public PoDoFo::PdfInputDevice {
public:
    explicit BytesDevice(const std::vector<unsigned char>& bytes) : bytes_(bytes) {}

    std::streamoff Tell() const override { return position_; }

    int GetChar() const override
    {
        if (position_ >= size()) {
            atEnd_ = true;
            return EOF;
        }
        return bytes_[static_cast<size_t>(position_++)];
    }

    int Look() const override { return position_ < size() ? bytes_[static_cast<size_t>(position_)] : EOF; }

    void Seek(std::streamoff offset, std::ios_base::seekdir from) override
    {
        const std::streamoff base = from == std::ios_base::beg ? 0 : from == std::ios_base::cur ? position_ : size();
        if (offset < -base) PODOFO_RAISE_ERROR_INFO(PoDoFo::ePdfError_InvalidDeviceOperation, "seek before the start");
        position_ = base + offset;
        atEnd_ = false;
    }

    std::streamoff Read(char* buffer, std::streamsize length) override
    {
        const std::streamoff available = position_ < size() ? size() - position_ : 0;
        const std::streamoff count = length < available ? length : available;
        if (count > 0) std::memcpy(buffer, bytes_.data() + position_, static_cast<size_t>(count));
        position_ += count;
        if (count < length) atEnd_ = true;
        return count;
    }

    bool Eof() const override { return atEnd_; }
    bool Bad() const override { return false; }
    void Clear(std::ios_base::iostate) const override { atEnd_ = false; }

private:
    std::streamoff size() const { return static_cast<std::streamoff>(bytes_.size()); }

    const std::vector<unsigned char>& bytes_;
    mutable std::streamoff position_ = 0;
    mutable bool atEnd_ = false;
};

// The library's stream keeps the object it belongs to to itself.
struct StreamOwner : PoDoFo::PdfStream {
    static const PoDoFo::PdfObject* of(const PoDoFo::PdfStream& stream) { return stream.*(&StreamOwner::m_pParent); }
};

// The library parses the objects of an object stream from the decoded stream while the
// document loads, where no check of ours can come between. It reports every stream it has
// read, though: a stream that can be an object stream (it says how many objects it holds) is
// decoded and scanned then, before the library parses it.
class ObjectStreamCheck : public PoDoFo::PdfVecObjects::Observer {
public:
    void EndAppendStream(const PoDoFo::PdfStream* stream) override
    {
        const PoDoFo::PdfObject* owner = StreamOwner::of(*stream);
        if (owner == nullptr || !owner->IsDictionary() || !owner->GetDictionary().HasKey("N")) return;
        NestingScan scan;
        const StreamDecoding end = decodeStream(*stream, *owner, maximumObjectStreamBytes, [&scan](const char* bytes, size_t size) {
            if (!scan.tooDeep()) scan.feed(bytes, size);
        });
        scan.finish();
        if (scan.tooDeep()) refuseNesting();
        if (end == StreamDecoding::Cut) {
            PODOFO_RAISE_ERROR_INFO(PoDoFo::ePdfError_OutOfMemory, "flux d'objets de plus de " +
                                                                       std::to_string(maximumObjectStreamBytes >> 20) +
                                                                       " Mo une fois decode");
        }
        // A stream that cannot be decoded fails when the library decodes it, if it ever does.
    }
    void WriteObject(const PoDoFo::PdfObject*) override {}
    void ParentDestructed() override {}
    void BeginAppendStream(const PoDoFo::PdfStream*) override {}
    void Finish() override {}
};

// The document and the check of its object streams: the check is built first and goes last.
class DocumentOverBytes : private ObjectStreamCheck, public PoDoFo::PdfMemDocument {
public:
    DocumentOverBytes() { GetObjects().Attach(static_cast<ObjectStreamCheck*>(this)); }
};

} // namespace

std::unique_ptr<PoDoFo::PdfMemDocument> loadDocumentOverBytes(const std::vector<unsigned char>& bytes, bool forUpdate)
{
    quietPdfLibrary();
    // Objects anywhere in the file may be parsed while the document loads.
    if (firstTooDeepOffset(reinterpret_cast<const char*>(bytes.data()), bytes.size()) != NestingScan::notFound) {
        refuseNesting();
    }
    auto document = std::make_unique<DocumentOverBytes>();
    document->LoadFromDevice(PoDoFo::PdfRefCountedInputDevice(new BytesDevice(bytes)), forUpdate);
    return document;
}
