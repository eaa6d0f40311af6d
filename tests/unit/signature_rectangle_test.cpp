#include <gtest/gtest.h>

#include "app/signature_rectangle.h"

namespace {

struct RectangleCase {
    const char* name;
    SignatureZone zone;  // page, width, height, left, bottom
    scribox::Rectangle expected;  // x, y, width, height
};

void PrintTo(const RectangleCase& c, std::ostream* os) { *os << c.name; }

class SignatureRectangle : public ::testing::TestWithParam<RectangleCase> {};

TEST_P(SignatureRectangle, ScalesDotsToPointsProductFirstAndTruncates)
{
    const scribox::Rectangle r = signatureRectangle(GetParam().zone);
    const scribox::Rectangle& e = GetParam().expected;
    EXPECT_EQ(r.x, e.x);
    EXPECT_EQ(r.y, e.y);
    EXPECT_EQ(r.width, e.width);
    EXPECT_EQ(r.height, e.height);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SignatureRectangle,
    ::testing::Values(
        // 535 x 72 / 300 = 128.4 and 395 x 72 / 300 = 94.8 truncate.
        RectangleCase{"nominalZone", {1, 530, 390, 900, 250}, {216, 60, 128, 94}},
        // Dividing first would give 0 for every value under 300.
        RectangleCase{"smallValuesKeepTheirPrecision", {1, 1, 2, 299, 5}, {71, 1, 1, 1}},
        // Truncation toward zero: -299 x 72 / 300 = -71.76 gives -71, not -72.
        RectangleCase{"negativeTruncatesTowardZero", {2, -6, -7, -299, -1}, {-71, 0, 0, 0}},
        // The product wraps in 32 bits before the division, as on the original platform.
        RectangleCase{"productBeyond32Bits", {1, 530, 390, 40000000, 250}, {-4716557, 60, 128, 94}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
