#pragma once
#include <cstdint>
#include <string>

#include "app/messages.h"
#include "app/run_parameters.h"
#include "app/signature_zone.h"

// What the zone search hands to the zone reader; fixed when the run starts.
struct ZoneSearchSettings {
    const char* fillColour1 = "#d9d9d9";
    const char* fillColour2 = "#d7";
    int32_t nominalWidth = 530;
    int32_t nominalHeight = 390;
    int32_t tolerance = 25;
};

// Looks for the signature zone with the page-analysis library of programFolder.
// May set warningCode to NoTextFound then NoZoneFound; ends the run with error 0100 (RunEnd).
// signingStart receives the clock reading taken after the time line.
void searchZone(const RunParameters& parameters, const std::string& programFolder,
                const ZoneSearchSettings& settings, SignatureZone& zone, ExitCode& warningCode,
                int32_t& signingStart);
