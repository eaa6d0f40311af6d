#include "lectozone/stream_content.h"

#include <podofo/podofo.h>

using namespace PoDoFo;

namespace {

class BoundedOutput : public PdfOutputStream {
public:
    BoundedOutput(std::string& target, size_t maxBytes) : target_(target), maxBytes_(maxBytes) {}
    pdf_long Write(const char* buffer, pdf_long length) override
    {
        if (length < 0 || target_.size() + static_cast<size_t>(length) > maxBytes_) {
            PODOFO_RAISE_ERROR_INFO(ePdfError_OutOfMemory, "content stream too large");
        }
        target_.append(buffer, static_cast<size_t>(length));
        return length;
    }
    void Close() override {}

private:
    std::string& target_;
    size_t maxBytes_;
};

void appendStream(const PdfObject* object, std::string& content, size_t maxBytes)
{
    if (object == nullptr || !object->HasStream()) return;
    BoundedOutput output(content, maxBytes);
    try {
        object->GetStream()->GetFilteredCopy(&output);
    } catch (const PdfError&) {
        // A corrupt or oversized stream: what decoded before the fault is kept, as a viewer shows it.
    }
    content += '\n';  // parts of an array of contents are separated as by white space
}

} // namespace

const PdfObject* resolved(const PdfObject* object, const PdfVecObjects& objects)
{
    if (object != nullptr && object->IsReference()) return objects.GetObject(object->GetReference());
    return object;
}

const PdfObject* entry(const PdfObject* dictionary, const char* key, const PdfVecObjects& objects)
{
    if (dictionary == nullptr || !dictionary->IsDictionary()) return nullptr;
    return resolved(dictionary->GetDictionary().GetKey(PdfName(key)), objects);
}

std::string decodedContent(const PdfObject* contents, const PdfVecObjects& objects, size_t maxBytes)
{
    std::string content;
    contents = resolved(contents, objects);
    if (contents == nullptr) return content;
    if (contents->IsArray()) {
        for (const PdfObject& part : contents->GetArray()) appendStream(resolved(&part, objects), content, maxBytes);
    } else {
        appendStream(contents, content, maxBytes);
    }
    return content;
}
