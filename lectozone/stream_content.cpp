#include "lectozone/stream_content.h"

#include <algorithm>

#include <podofo/podofo.h>

using namespace PoDoFo;

namespace {

class BoundedOutput : public PdfOutputStream {
public:
    BoundedOutput(std::string& target, size_t maxBytes) : target_(target), maxBytes_(maxBytes) {}
    pdf_long Write(const char* buffer, pdf_long length) override
    {
        const size_t room = maxBytes_ - std::min(target_.size(), maxBytes_);
        const size_t wanted = length > 0 ? static_cast<size_t>(length) : 0;
        target_.append(buffer, std::min(wanted, room));
        if (wanted > room) PODOFO_RAISE_ERROR_INFO(ePdfError_OutOfMemory, "content stream too large");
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

void decodeContent(const PdfObject* contents, const PdfVecObjects& objects, size_t maxBytes, std::string& content)
{
    content.clear();
    contents = resolved(contents, objects);
    if (contents == nullptr) return;
    if (contents->IsArray()) {
        for (const PdfObject& part : contents->GetArray()) appendStream(resolved(&part, objects), content, maxBytes);
    } else {
        appendStream(contents, content, maxBytes);
    }
}
