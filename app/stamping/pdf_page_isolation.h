#pragma once

#include <memory>

namespace PoDoFo {
class PdfImage;
class PdfMemDocument;
class PdfPage;
}

// Makes the page ready to be drawn on, without changing what it shows:
// - its existing content is wrapped in q ... Q, so a graphics state that the content leaves
//   changed (a transformation, a clip) does not move or hide what is drawn after it;
// - it gets resources of its own, so an image added to them is not added to other pages
//   that shared or inherited them.
// The content streams themselves are left untouched. Returns the page (the library's page
// objects are renewed). Fails with the PDF library's own error.
PoDoFo::PdfPage* isolatePageForDrawing(PoDoFo::PdfMemDocument& document, int pageIndex);

// A new, empty image object of the document whose resource name the page does not use yet.
// The library names an image after its object number ("XOb12"); a page written by another
// run may already use that name for another object, and drawing would then paint that one.
std::unique_ptr<PoDoFo::PdfImage> newImageForPage(PoDoFo::PdfMemDocument& document, PoDoFo::PdfPage& page);
