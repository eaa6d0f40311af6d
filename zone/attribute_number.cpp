/*
 * Converts attribute text to a 32-bit integer by skipping blanks, reading one sign and adding up
 * decimal digits, with the magnitude clamped at the limit for that sign.
 */
#include "zone/attribute_number.h"

#include <limits>

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

} // namespace

int32_t attributeNumber(const std::string& text)
{
    size_t at = 0;
    while (at < text.size() && isBlank(text[at])) ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    // Negative numbers may reach 2147483648, one more than positive ones, so -2147483648 reads
    // exactly and -99999999999 clamps to that value.
    const int64_t limit = negative ? -int64_t{std::numeric_limits<int32_t>::min()} : std::numeric_limits<int32_t>::max();
    int64_t magnitude = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        magnitude = magnitude * 10 + (text[at] - '0');
        if (magnitude > limit) magnitude = limit;  // stays small enough to never overflow
    }
    return static_cast<int32_t>(negative ? -magnitude : magnitude);
}
