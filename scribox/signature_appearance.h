#pragma once
// The visible signature's appearance: text lines in a white band at the rectangle's foot, the
// rest transparent, so the stamped image under the widget stays visible above the text.
#include <string>
#include <vector>

#include <podofo/podofo.h>

namespace scribox {

// The font file to embed: fontFile when it names an existing file, else the Arial-metric
// font fontconfig finds. Fails with EngineError when there is none.
std::string signatureFontPath(const std::string& fontFile);

// A form XObject of the given size showing the lines centred in a band at its foot, scaled to
// fit its width, in an embedded subset of the font.
void drawSignatureAppearance(PoDoFo::PdfMemDocument& document, PoDoFo::PdfXObject& appearance,
                             const std::vector<std::string>& lines, const std::string& fontPath);

} // namespace scribox
