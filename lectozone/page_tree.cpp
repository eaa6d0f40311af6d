#include "lectozone/page_tree.h"

#include <unordered_set>

#include <podofo/podofo.h>

#include "lectozone/stream_content.h"

using namespace PoDoFo;

namespace {

// A node holds kids: its type says so, or, without one, it has a list of kids.
bool isNode(const PdfObject* object, const PdfVecObjects& objects)
{
    const PdfObject* type = entry(object, "Type", objects);
    if (type != nullptr && type->IsName()) {
        if (type->GetName() == PdfName("Pages")) return true;
        if (type->GetName() == PdfName("Page")) return false;
    }
    const PdfObject* kids = entry(object, "Kids", objects);
    return kids != nullptr && kids->IsArray();
}

struct Node {
    const PdfObject* object;
    const PdfArray* kids;
    size_t next;
    PageInTree inherited;
};

} // namespace

std::vector<PageInTree> pagesInOrder(const PdfObject* root, const PdfVecObjects& objects)
{
    std::vector<PageInTree> pages;
    std::vector<Node> path;  // the nodes from the root down to the one being read
    std::unordered_set<const PdfObject*> onPath;
    // A tree visits each object once; a page listed twice is listed twice, as the library
    // lists it, but kids shared over and over cannot multiply the work beyond this.
    size_t visitsLeft = 4 * objects.GetSize() + 16;

    auto visit = [&](const PdfObject* object, const PageInTree& inherited) {
        if (object == nullptr || onPath.count(object) != 0 || visitsLeft == 0) return;
        --visitsLeft;
        try {
            if (!object->IsDictionary()) return;  // also reads an object not read yet
        } catch (const PdfError&) {
            return;  // a damaged kid: the pages of the others stand
        }
        PageInTree here = inherited;
        here.page = object;
        if (const PdfObject* resources = entry(object, "Resources", objects)) here.resources = resources;
        if (const PdfObject* mediaBox = entry(object, "MediaBox", objects)) here.mediaBox = mediaBox;
        if (!isNode(object, objects)) {
            pages.push_back(here);
            return;
        }
        const PdfObject* kids = entry(object, "Kids", objects);
        if (kids == nullptr || !kids->IsArray()) return;
        path.push_back(Node{object, &kids->GetArray(), 0, here});
        onPath.insert(object);
    };

    visit(resolved(root, objects), PageInTree{});
    while (!path.empty()) {
        Node& node = path.back();
        if (node.next == node.kids->size()) {
            onPath.erase(node.object);
            path.pop_back();
            continue;
        }
        const PdfObject* kid = resolved(&(*node.kids)[node.next++], objects);
        const PageInTree inherited = node.inherited;  // `node` may move when a kid is pushed
        visit(kid, inherited);
    }
    return pages;
}
