#include <gtest/gtest.h>

#include "app/stamping/jpeg_header.h"
#include "tests/support/stamp_fixtures.h"
#include "tests/support/test_support.h"

using namespace testsupport;

namespace {

std::string jpegMadeBy(const std::string& arguments)
{
    TempFolder folder;
    makeJpeg(folder.file("x.jpg"), arguments);
    return readFile(folder.file("x.jpg"));
}

struct ReadableCase {
    const char* name;
    const char* convertArguments;
    uint32_t width, height, components;
    bool adobeInverted;
};

void PrintTo(const ReadableCase& c, std::ostream* os) { *os << c.name; }

class ReadableJpeg : public ::testing::TestWithParam<ReadableCase> {};

TEST_P(ReadableJpeg, GivesSizeComponentsAndInversion)
{
    const ReadableCase& c = GetParam();
    const auto header = readJpegHeader(jpegMadeBy(c.convertArguments));
    ASSERT_TRUE(header.has_value());
    EXPECT_EQ(header->width, c.width);
    EXPECT_EQ(header->height, c.height);
    EXPECT_EQ(header->components, c.components);
    EXPECT_EQ(header->bitsPerComponent, 8u);
    EXPECT_EQ(header->adobeInverted, c.adobeInverted);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadableJpeg,
    ::testing::Values(
        ReadableCase{"rgb", "-size 254x188 xc:navy", 254, 188, 3, false},
        ReadableCase{"grey", "-size 17x9 xc:gray40 -colorspace Gray", 17, 9, 1, false},
        ReadableCase{"cmyk_adobe", "-size 30x20 xc:red -colorspace CMYK", 30, 20, 4, true},
        ReadableCase{"progressive", "-size 300x200 plasma:fractal -interlace JPEG", 300, 200, 3, false},
        ReadableCase{"restart_markers", "-size 200x100 plasma:fractal -define jpeg:restart-interval=1", 200, 100, 3, false},
        ReadableCase{"with_comment", "-size 64x64 xc:'#ffeedd' -set comment 'x' -quality 50", 64, 64, 3,
                     false}));

TEST(JpegHeader, RefusesWhatIsNotACompleteJpeg)
{
    const std::string good = jpegMadeBy("-size 120x80 plasma:fractal");
    ASSERT_TRUE(readJpegHeader(good).has_value());

    TempFolder folder;
    ASSERT_EQ(runShell("convert -size 40x30 xc:red 'png:" + folder.file("x.png") + "'").exitStatus, 0);
    EXPECT_FALSE(readJpegHeader(readFile(folder.file("x.png")))) << "a PNG";
    EXPECT_FALSE(readJpegHeader("")) << "0 bytes";
    EXPECT_FALSE(readJpegHeader("\xFF\xD8")) << "SOI alone";
    EXPECT_FALSE(readJpegHeader("\xFF\xD8\xFF\xD9")) << "no frame, no scan";
    // Cut anywhere: in the header, in the coded data, just before EOI.
    for (size_t length : {size_t{3}, size_t{20}, size_t{200}, good.size() / 2, good.size() - 2}) {
        EXPECT_FALSE(readJpegHeader(good.substr(0, length))) << "cut at " << length;
    }
    EXPECT_FALSE(readJpegHeader(withDeclaredSize(good, 0, 80))) << "zero width";
    EXPECT_FALSE(readJpegHeader(withDeclaredSize(good, 120, 0))) << "height left to a DNL marker";
}

// A small file that declares a huge picture is refused without decoding anything: its coded
// data cannot hold one bit per block. A file that really holds such a picture is accepted.
TEST(JpegHeader, RefusesDataTooShortForTheDeclaredSize)
{
    const std::string small = jpegMadeBy("-size 64x64 xc:white");
    const auto huge = withDeclaredSize(small, 20000, 20000);
    EXPECT_FALSE(readJpegHeader(huge));
    EXPECT_TRUE(readJpegHeader(withDeclaredSize(small, 64, 64)));

    const std::string large = jpegMadeBy("-size 4000x3000 xc:white -quality 10");
    const auto header = readJpegHeader(large);
    ASSERT_TRUE(header.has_value()) << large.size() << " bytes";
    EXPECT_EQ(header->width, 4000u);
}

TEST(JpegHeader, RefusesEncodingsThatPdfReadersDoNotDecode)
{
    std::string arithmetic = jpegMadeBy("-size 16x16 xc:red");
    const size_t frame = arithmetic.find("\xFF\xC0");
    ASSERT_NE(frame, std::string::npos);
    arithmetic[frame + 1] = '\xC9';  // arithmetic-coded frame
    EXPECT_FALSE(readJpegHeader(arithmetic));

    std::string twelveBits = jpegMadeBy("-size 16x16 xc:red");
    twelveBits[frame + 4] = 12;
    EXPECT_FALSE(readJpegHeader(twelveBits));
}

} // namespace
