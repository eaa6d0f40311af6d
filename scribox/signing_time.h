#pragma once
// Dates written by the engine.
#include <ctime>
#include <string>

namespace scribox {

// A PDF date in UTC, "D:YYYYMMDDHHmmSSZ" (PoDoFo's own dates lose the minutes of
// offsets such as +05:30).
std::string pdfDateUtc(std::time_t when);

// The date shown in the visible signature: local time, "dd/mm/yyyy HH:MM:SS +hh:mm".
std::string displayDate(std::time_t when);

} // namespace scribox
