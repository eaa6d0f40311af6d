#include "lectozone/stream_content.h"

#include <algorithm>

#include <podofo/podofo.h>

#include "pdf/stream_decoding.h"

using namespace PoDoFo;

namespace {

void appendStream(const PdfObject* object, std::string& content, size_t maxBytes)
{
    if (object == nullptr || !object->HasStream()) return;
    // A corrupt or oversized stream: what decoded before the fault or the cut is kept, as a
    // viewer shows it.
    decodeStream(*object->GetStream(), *object, maxBytes - std::min(content.size(), maxBytes),
                 [&content](const char* bytes, size_t size) { content.append(bytes, size); });
    content += '\n';  // parts of an array of contents are separated as by white space
}

} // namespace

const PdfObject* resolved(const PdfObject* object, const PdfVecObjects& objects)
{
    if (object == nullptr || !object->IsReference()) return object;
    // The library's own lookup builds and frees an object at each call; the loaded objects
    // are kept in the order of their references, and looked up here without that.
    const PdfReference& reference = object->GetReference();
    const auto found = std::lower_bound(objects.begin(), objects.end(), reference,
                                        [](const PdfObject* candidate, const PdfReference& wanted) {
                                            return candidate->Reference() < wanted;
                                        });
    if (found != objects.end() && (*found)->Reference() == reference) return *found;
    return objects.GetObject(reference);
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
