#include "app/zone_search.h"

#include "app/build_settings.h"
#include "app/console.h"
#include "app/run_end.h"
#include "platform/clock.h"
#include "platform/dynamic_library.h"
#include "platform/system_code_page.h"
#include "zone/xml_dom_parsing_nodes.h"

namespace {

using TextTest = int (*)(const char*);
using PageDescription = const char* (*)(const char*);

const char* const libraryFileName = "Lectozone.so";

// A length in 1/300 inch as whole points: times 72, then divided by 300, in 32-bit arithmetic.
int32_t toPoints(int32_t length)
{
    const int32_t product = static_cast<int32_t>(static_cast<uint32_t>(length) * 72u);
    return product / 300;
}

// Steps that run while the library is in use. Every failure, a missing export included,
// leaves by an exception that the caller turns into error 0100.
struct MissingExport {};

void searchWithLibrary(const DynamicLibrary& library, const RunParameters& parameters,
                       const ZoneSearchSettings& settings, SignatureZone& zone, int32_t& warningCode)
{
    const auto textTest = reinterpret_cast<TextTest>(library.symbol("Lectozone2"));
    const auto pageDescription = reinterpret_cast<PageDescription>(library.symbol("MatchRectObjFromPDF"));

    if (textTest == nullptr) throw MissingExport{};
    if (textTest(toSystemCodePage(parameters.sourcePath).c_str()) == 0) {
        if (VERBOSE) emit("\n     * WARNING 0003: pas de texte trouvee dans le fichier PDF\n");
        warningCode = -3;
    }

    if (pageDescription == nullptr) throw MissingExport{};
    const char* xml = pageDescription(toSystemCodePage(parameters.sourcePath).c_str());
    XMLDOMParsingNodes(xml, settings.fillColour1, settings.fillColour2, settings.nominalWidth,
                       settings.nominalHeight, settings.tolerance, &zone.page, &zone.width, &zone.height,
                       &zone.left, &zone.bottom);

    if (zone.page != -1) {
        if (VERBOSE) {
            emit(formatText("     * pave signature en page %d taille %dx%d position %dx%d (referentiel 72dpi)\n",
                            zone.page, toPoints(zone.width), toPoints(zone.height), toPoints(zone.left),
                            toPoints(zone.bottom)));
        }
    } else {
        warningCode = -1;
        if (VERBOSE) {
            emit("     *  WARNING 0001 : pave signature non trouve => la signature sera apposee par d\xC3\xA9"
                 "faut en premiere page en bas a droite\n");
        }
    }
}

} // namespace

void searchZone(const RunParameters& parameters, const std::string& programFolder,
                const ZoneSearchSettings& settings, SignatureZone& zone, int32_t& warningCode,
                int32_t& signingStart)
{
    const int32_t searchStart = clockMilliseconds();
    if (VERBOSE) emit("\n--- recherche du pave signature ---\n");
    zone = SignatureZone{};

    // A library that cannot be loaded is no error: the zone simply stays not found.
    DynamicLibrary library(programFolder + libraryFileName);
    if (library.loaded()) {
        bool failed = false;
        try {
            searchWithLibrary(library, parameters, settings, zone, warningCode);
        } catch (...) {
            failed = true;
        }
        if (failed) {
            // What the library threw may still refer to its code: it stays loaded until the end.
            library.keepLoaded();
            endRunWithError(100, "\n     * ERREUR 0100 : Probleme lors de l'initialisation de Lectozone.DLL\n"
                                 "Veuillez contacter votre administrateur systeme");
        }
        library.release();
    }

    const double searchTime = static_cast<double>(clockMilliseconds() - searchStart);
    emit(formatText("     * temps de recherche de la zone a signer %f msec.\n\n", searchTime));
    signingStart = clockMilliseconds();
}
