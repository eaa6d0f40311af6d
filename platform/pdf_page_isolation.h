#pragma once

namespace PoDoFo {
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
