/*
 * Finds a font for the visible signature and draws its text into the signature's appearance
 * XObject. signatureFontPath takes the given font file when it is a regular file; otherwise it
 * asks fontconfig for a regular roman Arial match, and it fails with EngineError when neither
 * exists. drawSignatureAppearance embeds a subset of that font and hands the lines to
 * drawTextBand. drawTextBand sizes the text to fit the box and paints it over a white band at the
 * box's foot.
 */
#include "scribox/signature_appearance.h"

#include <algorithm>
#include <memory>
#include <sys/stat.h>

#include <fontconfig/fontconfig.h>

#include "pdf/pdf_text.h"
#include "scribox/scribox.h"

namespace scribox {
namespace {

bool isRegularFile(const std::string& path)
{
    struct stat status {};
    return !path.empty() && stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

std::string fontconfigMatch(const char* family)
{
    std::string path;
    // A fresh configuration is built on each call and destroyed at the end. On any failure the
    // path stays empty, so the caller falls through to its own error.
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (config == nullptr) return path;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family));
    if (pattern != nullptr) {
        FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_REGULAR);
        FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
        FcConfigSubstitute(config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        // The configuration's substitutions and the defaults are applied before matching.
        // FcFontMatch returns the closest installed font, which need not be Arial itself.
        FcPattern* match = FcFontMatch(config, pattern, &result);
        FcChar8* file = nullptr;
        if (match != nullptr && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file != nullptr) {
            path = reinterpret_cast<const char*>(file);
        }
        if (match != nullptr) FcPatternDestroy(match);
        FcPatternDestroy(pattern);
    }
    FcConfigDestroy(config);
    return path;
}

// The text sits in a band at the foot of the rectangle, on a white backing, so that it reads
// over any image; the stamp stays visible above the band. Lines without text draw nothing.
void drawTextBand(PoDoFo::PdfPainter& painter, PoDoFo::PdfFont& font, const std::vector<std::string>& lines,
                  double width, double height)
{
    // The margin is 2 points, or less in a small box: a 10 by 15 box gets 1.
    const double margin = std::min(2.0, std::min(width, height) / 10);
    const double lineFactor = 1.2;
    const double lineCount = static_cast<double>(lines.size());
    const double largest = 10;
    font.SetFontSize(static_cast<float>(largest));
    double widest = 0;
    for (const auto& line : lines) widest = std::max(widest, font.GetFontMetrics()->StringWidth(pdfTextString(line)));
    // When every line is empty, nothing is drawn, not even the white band.
    if (widest <= 0) return;
    // Width grows in proportion to font size, so the lines are measured once at 10 points. A
    // widest line of 150 in a box 100 wide with margin 2 gives 10*96/150 = 6.4.
    const double fitsTheWidth = largest * (width - 2 * margin) / widest;
    // The band takes at most 40% of the height, unless the text would fall below a readable
    // 6 points: then as much of the height as that size needs.
    const double fitsTheBand = (0.4 * height - 2 * margin) / (lineFactor * lineCount);
    const double fitsTheHeight = (height - 2 * margin) / (lineFactor * lineCount);
    // For a box 50 high with two lines and margin 2, fitsTheBand is 16/2.4 = 6.67 and
    // fitsTheHeight is 19.2, so the inner max is 6.67. With fitsTheWidth at 6.4, the size is 6.4.
    // The size never falls below 1.
    const double size =
        std::max(1.0, std::min({largest, fitsTheWidth, std::max(fitsTheBand, std::min(6.0, fitsTheHeight))}));
    const double lineHeight = size * lineFactor;
    // That box gives a band of 6.4*1.2*2+4 = 19.36, capped at the box's height.
    const double bandHeight = std::min(height, lineHeight * lineCount + 2 * margin);

    painter.SetColor(1.0, 1.0, 1.0);
    painter.Rectangle(0, 0, width, bandHeight);
    painter.Fill();

    font.SetFontSize(static_cast<float>(size));
    painter.SetFont(&font);
    painter.SetColor(0.0, 0.0, 0.0);
    // PDF y grows upward, so each next line sits one lineHeight lower.
    double baseline = bandHeight - margin - size;  // first line, from the band's top
    for (const auto& line : lines) {
        const PoDoFo::PdfString text = pdfTextString(line);
        const double lineWidth = font.GetFontMetrics()->StringWidth(text);
        // Each line is centred, but a line wider than the box starts at the margin rather than
        // left of it.
        painter.DrawText(std::max(margin, (width - lineWidth) / 2), baseline, text);
        baseline -= lineHeight;
    }
}

} // namespace

std::string signatureFontPath(const std::string& fontFile)
{
    // An empty path or a directory is not taken and falls through to fontconfig.
    if (isRegularFile(fontFile)) return fontFile;
    const std::string found = fontconfigMatch("Arial");
    if (isRegularFile(found)) return found;
    throw EngineError("aucune police n'est disponible pour la signature visible (ni [" + fontFile +
                      "] ni une police Arial ou Liberation Sans)");
}

void drawSignatureAppearance(PoDoFo::PdfMemDocument& document, PoDoFo::PdfXObject& appearance,
                             const std::vector<std::string>& lines, const std::string& fontPath)
{
    const PoDoFo::PdfRect box = appearance.GetPageSize();
    const double width = box.GetWidth();
    const double height = box.GetHeight();
    PoDoFo::PdfPainter painter;
    painter.SetPage(&appearance);
    try {
        // With no lines or an empty box, the appearance is finished without content and no font is
        // embedded.
        if (!lines.empty() && width > 0 && height > 0) {
            PoDoFo::PdfFont* font = document.CreateFontSubset("Arial", false, false, false,
                                                              PoDoFo::PdfEncodingFactory::GlobalIdentityEncodingInstance(),
                                                              fontPath.c_str());
            if (font == nullptr) throw EngineError("la police [" + fontPath + "] ne peut pas etre incorporee");
            drawTextBand(painter, *font, lines, width, height);
        }
        painter.FinishPage();
    } catch (...) {
        // The page is finished even when drawing fails. A second failure there is swallowed, so
        // the first error is the one that propagates.
        try {
            painter.FinishPage();
        } catch (...) {
        }
        throw;
    }
}

} // namespace scribox
