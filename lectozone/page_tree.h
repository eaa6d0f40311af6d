#pragma once
#include <vector>

namespace PoDoFo {
class PdfObject;
class PdfVecObjects;
}

// A page as the page tree gives it, with the entries it inherits from the nodes above it.
struct PageInTree {
    const PoDoFo::PdfObject* page = nullptr;
    const PoDoFo::PdfObject* resources = nullptr;  // its own or inherited; null when none
    const PoDoFo::PdfObject* mediaBox = nullptr;   // its own or inherited; null when none
};

// The pages under the page tree's root, in order, found in one walk of the tree. A kid that
// leads back to a node above it is passed over; a page listed twice is listed twice, as the
// PDF library lists it. The counts that nodes claim are not used: only pages that exist are
// listed, whatever they say.
std::vector<PageInTree> pagesInOrder(const PoDoFo::PdfObject* root, const PoDoFo::PdfVecObjects& objects);
