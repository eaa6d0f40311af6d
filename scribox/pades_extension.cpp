/*
 * Declares the ESIC extension in the catalog of a PDF below version 2.0. The version is the higher
 * of the one in the header of the source bytes and the catalog's /Version name. The changes are
 * made on the PoDoFo document, so they are written with its update.
 */
#include "scribox/pades_extension.h"

#include <algorithm>
#include <string>

#include <podofo/podofo.h>

namespace scribox {
namespace {

using namespace PoDoFo;

// "M.m" as 10 * M + m; 0 when the text is no version.
int versionNumber(const std::string& text)
{
    // Reads only the first three characters: "1.7" gives 17 and "2.0" gives 20. A leading 0, a
    // missing dot, or fewer than three characters gives 0.
    if (text.size() < 3 || text[0] < '1' || text[0] > '9' || text[1] != '.' || text[2] < '0' || text[2] > '9') return 0;
    return 10 * (text[0] - '0') + (text[2] - '0');
}

// The version of the "%PDF-M.m" header, which may follow some leading bytes.
int headerVersion(const std::vector<unsigned char>& source)
{
    // Only the first 1024 bytes are searched; a header lying beyond them counts as no version.
    const size_t searched = std::min<size_t>(source.size(), 1024);
    const char marker[] = "%PDF-";
    const auto begin = source.begin();
    const auto found = std::search(begin, begin + static_cast<long>(searched), marker, marker + 5);
    if (found == begin + static_cast<long>(searched)) return 0;
    const auto start = static_cast<size_t>(found - begin) + 5;
    // std::min keeps the slice within the source, so a header cut short after "%PDF-" gives a
    // string of fewer than three characters, and so 0.
    return versionNumber(std::string(source.begin() + static_cast<long>(start),
                                     source.begin() + static_cast<long>(std::min(source.size(), start + 3))));
}

constexpr int Pdf17 = 17;
constexpr int Pdf20 = 20;
// A pdf_int64 makes PdfVariant hold an integer number.
constexpr pdf_int64 EsicLevel = 2;

} // namespace

void declarePadesExtension(PdfMemDocument& document, const std::vector<unsigned char>& source)
{
    PdfObject* catalog = document.GetCatalog();
    const PdfObject* catalogVersion = catalog->GetIndirectKey(PdfName("Version"));
    // Example: header 1.4 with catalog /Version 1.7 gives 17, so the version is not raised. Header
    // 2.0 gives 20 and nothing is added.
    const int version = std::max(headerVersion(source), catalogVersion != nullptr && catalogVersion->IsName()
                                                            ? versionNumber(catalogVersion->GetName().GetName())
                                                            : 0);
    if (version >= Pdf20) return;
    // Anything below 17, including 0 when no version could be read, sets the catalog /Version to
    // 1.7.
    if (version < Pdf17) catalog->GetDictionary().AddKey(PdfName("Version"), PdfName("1.7"));

    // An indirect Extensions dictionary is changed where it is; a direct one is copied.
    PdfObject* extensions = catalog->GetIndirectKey(PdfName("Extensions"));
    PdfDictionary copied;
    PdfDictionary* target = &copied;
    // GetIndirectKey resolves a reference, so the raw key is inspected to tell an indirect
    // dictionary from a direct one. A missing or non-dictionary Extensions leaves copied empty,
    // and the new Extensions then holds only ESIC.
    const bool indirect = extensions != nullptr && extensions->IsDictionary() &&
                          catalog->GetDictionary().GetKey(PdfName("Extensions"))->IsReference();
    if (indirect) {
        target = &extensions->GetDictionary();
    } else if (extensions != nullptr && extensions->IsDictionary()) {
        copied = extensions->GetDictionary();
    }
    const PdfObject* existing = target->GetKey(PdfName("ESIC"));
    if (existing != nullptr && existing->IsDictionary()) {
        const PdfObject* level = existing->GetDictionary().GetKey(PdfName("ExtensionLevel"));
        // An ESIC already at level 2 or above is kept, and nothing changes. A lower level, or one
        // that is not a number, is replaced.
        if (level != nullptr && level->IsNumber() && level->GetNumber() >= EsicLevel) return;
    }
    PdfDictionary esic;
    esic.AddKey(PdfName("BaseVersion"), PdfName("1.7"));
    esic.AddKey(PdfName("ExtensionLevel"), PdfVariant(EsicLevel));
    target->AddKey(PdfName("ESIC"), esic);
    // A direct dictionary was edited as a copy, so the copy is set back on the catalog.
    if (!indirect) catalog->GetDictionary().AddKey(PdfName("Extensions"), copied);
}

} // namespace scribox
