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
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (config == nullptr) return path;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family));
    if (pattern != nullptr) {
        FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_REGULAR);
        FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
        FcConfigSubstitute(config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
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

} // namespace

std::string signatureFontPath(const std::string& fontFile)
{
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
        if (!lines.empty() && width > 0 && height > 0) {
            PoDoFo::PdfFont* font = document.CreateFontSubset("Arial", false, false, false,
                                                              PoDoFo::PdfEncodingFactory::GlobalIdentityEncodingInstance(),
                                                              fontPath.c_str());
            if (font == nullptr) throw EngineError("la police [" + fontPath + "] ne peut pas etre incorporee");
            // Largest size up to 10 points at which every line fits, with a small margin.
            const double margin = std::min(2.0, std::min(width, height) / 10);
            double size = 10;
            font->SetFontSize(static_cast<float>(size));
            double widest = 0;
            for (const auto& line : lines) {
                widest = std::max(widest, font->GetFontMetrics()->StringWidth(pdfTextString(line)));
            }
            const double lineFactor = 1.2;
            if (widest > 0) size = std::min(size, size * (width - 2 * margin) / widest);
            size = std::min(size, (height - 2 * margin) / (lineFactor * static_cast<double>(lines.size())));
            size = std::max(size, 1.0);
            font->SetFontSize(static_cast<float>(size));
            painter.SetFont(font);
            painter.SetColor(0.0, 0.0, 0.0);
            const double lineHeight = size * lineFactor;
            const double blockHeight = lineHeight * static_cast<double>(lines.size());
            double baseline = (height + blockHeight) / 2 - size;  // first line, from the top
            for (const auto& line : lines) {
                const PoDoFo::PdfString text = pdfTextString(line);
                const double lineWidth = font->GetFontMetrics()->StringWidth(text);
                painter.DrawText(std::max(margin, (width - lineWidth) / 2), baseline, text);
                baseline -= lineHeight;
            }
        }
        painter.FinishPage();
    } catch (...) {
        try {
            painter.FinishPage();
        } catch (...) {
        }
        throw;
    }
}

} // namespace scribox
