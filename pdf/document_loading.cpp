#include "pdf/document_loading.h"

#include <string>

#include <podofo/podofo.h>

#include "pdf/nesting_scan.h"
#include "pdf/pdf_library.h"
#include "pdf/stream_decoding.h"
#include "pdf/windowed_input_device.h"
#include "platform/whole_file.h"

namespace {

// An object stream is decoded whole into memory by the library; beyond this it is refused.
constexpr size_t maximumObjectStreamBytes = size_t(256) << 20;

[[noreturn]] void refuseNesting()
{
    PODOFO_RAISE_ERROR_INFO(PoDoFo::ePdfError_BrokenFile,
                            "objets imbriques sur plus de " + std::to_string(maximumPdfNesting) + " niveaux");
}

// All the bytes, always in view.
class BytesWindow : public ByteWindow {
public:
    explicit BytesWindow(const std::vector<unsigned char>& bytes)
    {
        data = bytes.data();
        length = bytes.size();
    }
    uint64_t size() const override { return length; }
    void moveTo(uint64_t) override {}
};

// The piece of a file around the position last read. Objects are mostly read in the order of
// the file, so one piece serves many of them.
class FileWindow : public ByteWindow {
public:
    explicit FileWindow(const std::string& path) : file_(path), piece_(pieceSize) { data = piece_.data(); }
    uint64_t size() const override { return file_.size(); }
    void moveTo(uint64_t position) override
    {
        // From a little before the position, so that a step back (a token put back) stays in view.
        start = position - position % stepBack;
        length = 0;
        try {
            length = file_.readAt(start, piece_.data(), piece_.size());
        } catch (const WholeFileError& error) {
            PODOFO_RAISE_ERROR_INFO(PoDoFo::ePdfError_InvalidDeviceOperation, error.what());
        }
    }

private:
    static constexpr size_t pieceSize = 64 * 1024;
    static constexpr uint64_t stepBack = 4096;
    RegularFile file_;
    std::vector<unsigned char> piece_;
};

// Objects anywhere in the file may be parsed while the document loads: every byte the window
// shows is scanned first.
bool nestsTooDeep(ByteWindow& window)
{
    NestingScan scan;
    for (uint64_t position = 0; position < window.size() && !scan.tooDeep();) {
        window.moveTo(position);
        if (position - window.start >= window.length) break;  // the file ended early
        const size_t offset = static_cast<size_t>(position - window.start);
        scan.feed(reinterpret_cast<const char*>(window.data) + offset, window.length - offset);
        position = window.start + window.length;
    }
    scan.finish();
    return scan.tooDeep();
}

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
class CheckedDocument : private ObjectStreamCheck, public PoDoFo::PdfMemDocument {
public:
    CheckedDocument() { GetObjects().Attach(static_cast<ObjectStreamCheck*>(this)); }
};

// Arrays and dictionaries nested deeper than the library can parse safely, in the file or in
// an object stream, and object streams too large to decode are refused before the library
// parses them: it would overflow its stack or take minutes.
std::unique_ptr<PoDoFo::PdfMemDocument> loadCheckedDocument(std::unique_ptr<ByteWindow> window, bool forUpdate)
{
    quietPdfLibrary();
    if (nestsTooDeep(*window)) refuseNesting();
    auto document = std::make_unique<CheckedDocument>();
    document->LoadFromDevice(PoDoFo::PdfRefCountedInputDevice(new WindowedInputDevice(std::move(window))), forUpdate);
    return document;
}

} // namespace

std::unique_ptr<PoDoFo::PdfMemDocument> loadDocumentOverBytes(const std::vector<unsigned char>& bytes, bool forUpdate)
{
    return loadCheckedDocument(std::make_unique<BytesWindow>(bytes), forUpdate);
}

std::unique_ptr<PoDoFo::PdfMemDocument> loadDocumentFromFile(const std::string& path)
{
    return loadCheckedDocument(std::make_unique<FileWindow>(path), false);
}
