#include "scribox/pdf_document.h"

#include <istream>
#include <streambuf>

#include "scribox/scribox.h"

namespace scribox {

namespace {

// Reads the caller's bytes where they lie. PoDoFo's buffer device would keep two copies of the
// whole document for as long as the document lives.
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

// The document and the stream it reads from for its update: the stream goes after the document.
class DocumentOverBytes : private BytesStream, public PoDoFo::PdfMemDocument {
public:
    explicit DocumentOverBytes(const std::vector<unsigned char>& bytes) : BytesStream(bytes) {}
    void load() { LoadFromDevice(PoDoFo::PdfRefCountedInputDevice(new PoDoFo::PdfInputDevice(&stream)), true); }
};

} // namespace

std::string describePdfError(const PoDoFo::PdfError& error)
{
    std::string text = PoDoFo::PdfError::ErrorMessage(error.GetError()) ? PoDoFo::PdfError::ErrorMessage(error.GetError()) : "";
    if (text.empty()) text = PoDoFo::PdfError::ErrorName(error.GetError());
    for (const auto& info : error.GetCallstack()) {
        if (!info.GetInformation().empty()) {
            text += " (" + info.GetInformation() + ")";
            break;
        }
    }
    return text;
}

std::unique_ptr<PoDoFo::PdfMemDocument> loadDocumentForUpdate(const std::vector<unsigned char>& bytes)
{
    if (bytes.empty()) throw EngineError("le document PDF a signer est vide");
    // The library's own diagnostics would mix with the run's report on the console.
    PoDoFo::PdfError::EnableLogging(false);
    PoDoFo::PdfError::EnableDebug(false);
    auto document = std::make_unique<DocumentOverBytes>(bytes);
    try {
        document->load();
    } catch (const PoDoFo::PdfError& error) {
        if (error.GetError() == PoDoFo::ePdfError_InvalidPassword) {
            throw EngineError("le document PDF est chiffre et ne peut pas etre signe");
        }
        throw EngineError("le document PDF ne peut pas etre lu : " + describePdfError(error));
    }
    if (document->GetEncrypted()) throw EngineError("le document PDF est chiffre et ne peut pas etre signe");
    try {
        if (document->GetPageCount() < 1) throw EngineError("le document PDF n'a aucune page");
    } catch (const PoDoFo::PdfError& error) {
        throw EngineError("les pages du document PDF ne peuvent pas etre lues : " + describePdfError(error));
    }
    return std::unique_ptr<PoDoFo::PdfMemDocument>(std::move(document));
}

} // namespace scribox
