/*
 * Prepares a page to be drawn on without changing what it shows. giveOwnResources copies the
 * page's own or inherited resource dictionary onto the page, with a copy of its XObject
 * dictionary, and wrapContent brackets the page's content streams with new q and Q streams.
 * isolatePageForDrawing runs both, then rebuilds the library's page cache and returns the renewed
 * page. newImageForPage creates an image object, retrying with new name prefixes until the page's
 * XObject dictionary lacks its name.
 */
#include "app/stamping/pdf_page_isolation.h"

#include <podofo/podofo.h>

#include <string>

using namespace PoDoFo;

namespace {

// A page tree holds only a few levels; the bound keeps a looping /Parent chain finite.
constexpr int maximumTreeDepth = 64;

PdfObject* resolved(PdfMemDocument& document, PdfObject* object)
{
    // Resolves one level of reference; a missing key stays null.
    if (object && object->IsReference()) return document.GetObjects().GetObject(object->GetReference());
    return object;
}

// The resources the page uses: its own, or those it inherits from the page tree.
PdfObject* effectiveResources(PdfMemDocument& document, PdfObject* page)
{
    PdfObject* node = page;
    // Climbs the Parent chain to the nearest dictionary Resources; the depth bound stops a looping
    // chain.
    for (int depth = 0; node && node->IsDictionary() && depth < maximumTreeDepth; ++depth) {
        PdfObject* resources = resolved(document, node->GetDictionary().GetKey("Resources"));
        if (resources && resources->IsDictionary()) return resources;
        node = resolved(document, node->GetDictionary().GetKey("Parent"));
    }
    return nullptr;
}

void giveOwnResources(PdfMemDocument& document, PdfObject* page)
{
    PdfObject* shared = effectiveResources(document, page);
    // A copy, so the shared dictionary is left unchanged; a page without resources gets an empty
    // one.
    PdfDictionary resources = shared ? shared->GetDictionary() : PdfDictionary();
    PdfObject* images = resolved(document, resources.GetKey("XObject"));
    if (images && images->IsDictionary()) {
        const PdfDictionary ownImages = images->GetDictionary();
        // The XObject dictionary becomes a direct copy, so an image added to it reaches no other
        // page; other entries keep their shared references.
        resources.AddKey("XObject", ownImages);
    }
    // Replaces the page's own Resources, or shadows the inherited ones.
    page->GetDictionary().AddKey("Resources", resources);
}

PdfReference newContentStream(PdfMemDocument& document, const char* operators)
{
    PdfObject* stream = document.GetObjects().CreateObject();
    // Each stream is a new indirect object, so the Contents array can refer to it.
    stream->GetStream()->Set(operators);
    return stream->Reference();
}

void wrapContent(PdfMemDocument& document, PdfObject* page)
{
    PdfObject* contents = page->GetDictionary().GetKey("Contents");
    if (!contents) return;  // nothing drawn yet: nothing to isolate from

    PdfArray parts;
    if (contents->IsReference()) {
        PdfObject* target = resolved(document, contents);
        if (target && target->IsArray()) {
            // A Contents array held indirectly is copied entry by entry.
            parts = target->GetArray();
        } else if (target && target->HasStream()) {
            // A single stream becomes a one-entry array.
            parts.push_back(contents->GetReference());
        } else {
            return;  // left for the drawing to report
        }
    } else if (contents->IsArray()) {
        parts = contents->GetArray();
    } else {
        return;
    }
    if (parts.empty()) return;

    PdfArray wrapped;
    // Contents [5 0 R 6 0 R] becomes [q stream, 5 0 R, 6 0 R, Q stream], leaving the existing
    // streams untouched.
    wrapped.push_back(newContentStream(document, "q\n"));
    for (const PdfObject& part : parts) wrapped.push_back(part);
    wrapped.push_back(newContentStream(document, "Q\n"));
    page->GetDictionary().AddKey("Contents", wrapped);
}

} // namespace

PdfPage* isolatePageForDrawing(PdfMemDocument& document, int pageIndex)
{
    PdfPage* page = document.GetPage(pageIndex);
    if (!page) PODOFO_RAISE_ERROR(ePdfError_PageNotFound);
    PdfObject* pageObject = page->GetObject();

    giveOwnResources(document, pageObject);
    wrapContent(document, pageObject);

    // The library's page objects hold pointers into the old entries: build them afresh.
    document.GetPagesTree()->ClearCache();
    // Fetched again from the rebuilt cache.
    page = document.GetPage(pageIndex);
    if (!page) PODOFO_RAISE_ERROR(ePdfError_PageNotFound);
    return page;
}

namespace {

bool resourceNameTaken(PdfMemDocument& document, PdfPage& page, const PdfName& name)
{
    PdfObject* resources = page.GetResources();
    if (!resources || !resources->IsDictionary()) return false;
    PdfObject* images = resolved(document, resources->GetDictionary().GetKey("XObject"));
    // Only the XObject dictionary is checked, as only images are named here.
    return images && images->IsDictionary() && images->GetDictionary().HasKey(name);
}

void discard(PdfMemDocument& document, std::unique_ptr<PdfImage>& image)
{
    // The reference is taken before the wrapper is freed.
    const PdfReference unused = image->GetObject()->Reference();
    image.reset();
    // RemoveObject hands back the object, which is deleted so it is never written.
    delete document.GetObjects().RemoveObject(unused);
}

} // namespace

std::unique_ptr<PdfImage> newImageForPage(PdfMemDocument& document, PdfPage& page)
{
    // A null prefix leaves the name to the library.
    auto image = std::make_unique<PdfImage>(&document, nullptr);
    // Each retry drops the unused object and uses a new prefix, XObSig0_, then XObSig1_, until the
    // name is free.
    for (int attempt = 0; resourceNameTaken(document, page, image->GetIdentifier()); ++attempt) {
        discard(document, image);
        const std::string prefix = "XObSig" + std::to_string(attempt) + "_";
        image = std::make_unique<PdfImage>(&document, prefix.c_str());
    }
    return image;
}
