/*
 * Formats a time_t two ways: pdfDateUtc as a PDF date in UTC with a fixed Z suffix, and
 * displayDate in local time followed by the zone's offset, which is read from tm_gmtoff.
 */
#include "scribox/signing_time.h"

#include <cstdio>
#include <cstdlib>

namespace scribox {

std::string pdfDateUtc(std::time_t when)
{
    struct tm parts {};
    gmtime_r(&when, &parts);
    char text[24];
    std::strftime(text, sizeof text, "D:%Y%m%d%H%M%SZ", &parts);
    return text;
}

std::string displayDate(std::time_t when)
{
    struct tm parts {};
    localtime_r(&when, &parts);
    char text[40];
    std::strftime(text, sizeof text, "%d/%m/%Y %H:%M:%S", &parts);
    const long offset = parts.tm_gmtoff;
    char zone[48];
    // The sign comes from the offset and the hours and minutes from its absolute value: 19800
    // seconds gives 5 and 1800/60 = 30, so " +05:30", and -12600 gives " -03:30".
    std::snprintf(zone, sizeof zone, " %c%02ld:%02ld", offset < 0 ? '-' : '+', std::labs(offset) / 3600,
                  (std::labs(offset) % 3600) / 60);
    return std::string(text) + zone;
}

} // namespace scribox
