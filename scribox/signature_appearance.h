#pragma once
// The visible signature's appearance: text lines over a transparent background, so the
// stamped image under the widget stays visible.
#include <string>
#include <vector>

#include <podofo/podofo.h>

namespace scribox {

// The font file to embed: fontFile when it names an existing file, else the Arial-metric
// font fontconfig finds. Fails with EngineError when there is none.
std::string signatureFontPath(const std::string& fontFile);

// A form XObject of the given size showing the lines, centred and scaled to fit, in an
// embedded subset of the font.
void drawSignatureAppearance(PoDoFo::PdfMemDocument& document, PoDoFo::PdfXObject& appearance,
                             const std::vector<std::string>& lines, const std::string& fontPath);

} // namespace scribox
