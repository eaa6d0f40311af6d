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

// Steps that run while the library is in use. Every failure, a missing export included,
// leaves by an exception that the caller turns into error 0100.
struct MissingExport {};

void searchWithLibrary(const DynamicLibrary& library, const RunParameters& parameters,
                       const ZoneSearchSettings& settings, SignatureZone& zone, ExitCode& warningCode)
{
    const auto textTest = reinterpret_cast<TextTest>(library.symbol("Lectozone2"));
    const auto pageDescription = reinterpret_cast<PageDescription>(library.symbol("MatchRectObjFromPDF"));

    if (textTest == nullptr) throw MissingExport{};
    if (textTest(toSystemCodePage(parameters.sourcePath).c_str()) == 0) {
        if (VERBOSE) emit(warnings::NoTextFound);
        warningCode = ExitCode::NoTextFound;
    }

    if (pageDescription == nullptr) throw MissingExport{};
    const char* xml = pageDescription(toSystemCodePage(parameters.sourcePath).c_str());
    XMLDOMParsingNodes(xml, settings.fillColour1, settings.fillColour2, settings.nominalWidth,
                       settings.nominalHeight, settings.tolerance, &zone.page, &zone.width, &zone.height,
                       &zone.left, &zone.bottom);

    if (zone.page != -1) {
        if (VERBOSE) {
            emit(formatText(report::ZoneFound, zone.page, pointsFromDots(zone.width), pointsFromDots(zone.height),
                            pointsFromDots(zone.left), pointsFromDots(zone.bottom)));
        }
    } else {
        warningCode = ExitCode::NoZoneFound;
        if (VERBOSE) emit(warnings::NoZoneFound);
    }
}

} // namespace

void searchZone(const RunParameters& parameters, const std::string& programFolder,
                const ZoneSearchSettings& settings, SignatureZone& zone, ExitCode& warningCode,
                int32_t& signingStart)
{
    const int32_t searchStart = clockMilliseconds();
    if (VERBOSE) emit(report::ZoneSearchHeader);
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
            endRunWithError(errors::PageAnalysisFailed);
        }
        library.release();
    }

    const double searchTime = static_cast<double>(clockMilliseconds() - searchStart);
    emit(formatText(report::ZoneSearchTime, searchTime));
    signingStart = clockMilliseconds();
}
