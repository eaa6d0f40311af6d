/*
 * Compares two byte strings position by position, folding only A to Z, so bytes outside ASCII must
 * match exactly.
 */
#include "app/text_comparison.h"

namespace {
char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
} // namespace

bool equalIgnoringCase(const std::string& first, const std::string& second)
{
    if (first.size() != second.size()) return false;
    for (std::size_t i = 0; i < first.size(); ++i) {
        if (lowerAscii(first[i]) != lowerAscii(second[i])) return false;
    }
    return true;
}
