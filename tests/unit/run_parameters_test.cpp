/*
 * Table-driven test of readInteger on wide strings, where an empty result means the text was
 * refused. Each case pairs a text with whether it reads and the value expected. Together they pin
 * down the rules: whitespace is allowed around the number, there may be one optional sign, only
 * decimal digits are accepted, and the value must fit in 32 bits.
 */
#include <gtest/gtest.h>

#include "app/run_parameters.h"

namespace {

struct IntegerCase {
    const wchar_t* text;
    bool reads;
    int32_t value;
};

// The text is printed through gtest's string printer, so blanks and control characters show as
// escapes in the case name.
void PrintTo(const IntegerCase& c, std::ostream* os) { *os << testing::PrintToString(std::wstring(c.text)); }

class IntegerReading : public ::testing::TestWithParam<IntegerCase> {};

TEST_P(IntegerReading, FollowsTheLocaleRule)
{
    const auto& c = GetParam();
    const auto value = readInteger(c.text);
    // This is an ASSERT so that an empty result is never dereferenced below.
    ASSERT_EQ(value.has_value(), c.reads) << "text: [" << testing::PrintToString(std::wstring(c.text)) << "]";
    if (c.reads) {
        EXPECT_EQ(*value, c.value);
    }
}

// The boundaries are exact: 2147483647 and INT32_MIN read, and one past either is refused, as is a
// value far beyond 64 bits. Empty or blank text, a lone or doubled sign, a blank after the sign or
// between digits, decimals, separators, hex and trailing signs are all refused.
INSTANTIATE_TEST_SUITE_P(Cases, IntegerReading,
    ::testing::Values(IntegerCase{L"1", true, 1}, IntegerCase{L"01", true, 1}, IntegerCase{L"+1", true, 1},
                      IntegerCase{L" 1", true, 1}, IntegerCase{L"1 ", true, 1}, IntegerCase{L"\t\n\v\f\r1\r\n", true, 1},
                      IntegerCase{L"-1", true, -1}, IntegerCase{L"2147483647", true, 2147483647},
                      IntegerCase{L"-2147483648", true, INT32_MIN}, IntegerCase{L"2147483648", false, 0},
                      IntegerCase{L"-2147483649", false, 0}, IntegerCase{L"99999999999999999999", false, 0},
                      IntegerCase{L"", false, 0}, IntegerCase{L" ", false, 0}, IntegerCase{L"+", false, 0},
                      IntegerCase{L"1.0", false, 0}, IntegerCase{L"1,000", false, 0}, IntegerCase{L"0x1", false, 0},
                      IntegerCase{L"1-", false, 0}, IntegerCase{L"+ 1", false, 0}, IntegerCase{L"1 2", false, 0},
                      IntegerCase{L"abc", false, 0}, IntegerCase{L"--1", false, 0}, IntegerCase{L"+-1", false, 0}));

} // namespace
