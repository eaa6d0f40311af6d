#include "pdf/document_over_bytes.h"

#include <istream>
#include <streambuf>

#include <podofo/podofo.h>

namespace {

// A read-only stream buffer over the caller's bytes.
class BytesReader : public std::streambuf {
public:
    explicit BytesReader(const std::vector<unsigned char>& bytes)
    {
        char* begin = const_cast<char*>(reinterpret_cast<const char*>(bytes.data()));
        setg(begin, begin, begin + bytes.size());
    }

protected:
    pos_type seekoff(off_type offset, std::ios_base::seekdir from, std::ios_base::openmode which) override
    {
        if (!(which & std::ios_base::in)) return pos_type(off_type(-1));
        const off_type base = from == std::ios_base::beg ? 0 : from == std::ios_base::cur ? gptr() - eback() : egptr() - eback();
        return seekpos(pos_type(base + offset), which);
    }

    pos_type seekpos(pos_type position, std::ios_base::openmode which) override
    {
        const off_type at = off_type(position);
        if (!(which & std::ios_base::in) || at < 0 || at > egptr() - eback()) return pos_type(off_type(-1));
        setg(eback(), eback() + at, egptr());
        return position;
    }
};

struct BytesStream {
    explicit BytesStream(const std::vector<unsigned char>& bytes) : reader(bytes), stream(&reader) {}
    BytesReader reader;
    std::istream stream;
};

// The document and the stream it reads from: the stream is built first and goes last.
class DocumentOverBytes : private BytesStream, public PoDoFo::PdfMemDocument {
public:
    explicit DocumentOverBytes(const std::vector<unsigned char>& bytes) : BytesStream(bytes) {}
    void load(bool forUpdate)
    {
        LoadFromDevice(PoDoFo::PdfRefCountedInputDevice(new PoDoFo::PdfInputDevice(&stream)), forUpdate);
    }
};

} // namespace

std::unique_ptr<PoDoFo::PdfMemDocument> loadDocumentOverBytes(const std::vector<unsigned char>& bytes, bool forUpdate)
{
    auto document = std::make_unique<DocumentOverBytes>(bytes);
    document->load(forUpdate);
    return document;
}
