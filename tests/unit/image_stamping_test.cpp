#include <gtest/gtest.h>

#include <cmath>

#include "app/image_stamping.h"
#include "app/run_end.h"
#include "platform/system_code_page.h"
#include "tests/support/expected_messages.h"
#include "tests/support/pdf_inspection.h"
#include "tests/support/stamp_fixtures.h"
#include "tests/support/test_support.h"

using namespace testsupport;

namespace {

const SignatureZone noZone;  // all -1: the zone search found nothing

class ImageStamping : public ::testing::Test {
protected:
    TempFolder folder;
    std::string source = folder.file("source.pdf");
    std::string destination = folder.file("destination.pdf");
    std::string interPath = folder.file("inter.pdf");
    std::string image = folder.file("signature.jpg");

    RunParameters parameters(int mode = 1) const
    {
        RunParameters p;
        p.mode = mode;
        p.sourcePath = fromSystemCodePage(source);
        p.destinationPath = fromSystemCodePage(destination);
        p.imagePath = image;
        return p;
    }

    // Runs the step as the driver does; returns the run's exit code (0 when it did not end,
    // -1 for a failure left to the driver) and what it printed.
    int stamp(const RunParameters& p, const SignatureZone& zone, std::string* printed = nullptr)
    {
        testing::internal::CaptureStdout();
        int exitCode = 0;
        {
            StampingObjects objects;
            try {
                stampSignatureImage(p, zone, interPath, objects);
            } catch (const RunEnd& end) {
                exitCode = end.exitCode;
            } catch (...) {
                exitCode = -1;  // left to the driver's last guard (error 0099)
            }
        }
        const std::string out = testing::internal::GetCapturedStdout();
        if (printed) *printed = out;
        return exitCode;
    }
};

TEST_F(ImageStamping, WithoutZoneDrawsOnPageOneAtTheDefaultPlaceInBothModes)
{
    makeJpeg(image, "-size 254x188 xc:white -fill navy -draw 'rectangle 10,10 240,170'");
    for (int mode : {1, 0}) {
        SCOPED_TRACE(mode);
        writePdf(source, 2);
        std::string printed;
        ASSERT_EQ(stamp(parameters(mode), noZone, &printed), 0) << printed;
        EXPECT_EQ(printed, mode == 1 ? expected::simpleSigningHeader : expected::stampingHeader);
        const std::string written = mode == 1 ? destination : interPath;
        EXPECT_EQ(fileExists(mode == 1 ? interPath : destination), false) << "only one file is written";
        EXPECT_EQ(qpdfCheckProblems(written), "");

        const Painting drawn = findPainting(written);
        EXPECT_EQ(drawn.page, 1);
        EXPECT_NEAR(drawn.matrix.a, 127.0, 1e-4);
        EXPECT_NEAR(drawn.matrix.d, 94.0, 1e-4);
        EXPECT_EQ(drawn.matrix.b, 0.0);
        EXPECT_EQ(drawn.matrix.c, 0.0);
        EXPECT_EQ(drawn.matrix.e, 300.0);
        EXPECT_EQ(drawn.matrix.f, 50.0);
        EXPECT_EQ(drawn.image.width, 254);
        EXPECT_EQ(drawn.image.height, 188);
        EXPECT_EQ(rawStreamData(written, drawn.image.object), readFile(image)) << "the JPEG is embedded unchanged";
        EXPECT_NE(objectText(written, drawn.image.object).find("/DCTDecode"), std::string::npos);
        std::remove(written.c_str());
    }
}

TEST_F(ImageStamping, ZoneOnPageThreeOfFiveDrawsThereAndLeavesTheOtherPagesAlone)
{
    writePdf(source, 5);
    makeJpeg(image, "-size 600x450 xc:orange");
    const SignatureZone zone{3, 530, 390, 1001, 1234};
    ASSERT_EQ(stamp(parameters(), zone), 0);

    EXPECT_EQ(qpdfCheckProblems(destination), "");
    const Painting drawn = findPainting(destination);
    EXPECT_EQ(drawn.page, 3);
    EXPECT_EQ(drawn.matrix.e, 240.0);  // 1001 * 72 / 300 = 240.24
    EXPECT_EQ(drawn.matrix.f, 296.0);  // 1234 * 72 / 300 = 296.16
    const float sx = static_cast<float>(535.0 * 72.0 / 300.0 / 600.0);
    const float sy = static_cast<float>(395.0 * 72.0 / 300.0 / 450.0);
    EXPECT_NEAR(drawn.matrix.a, static_cast<double>(sx) * 600, 1e-4);  // about 128.4
    EXPECT_NEAR(drawn.matrix.d, static_cast<double>(sy) * 450, 1e-4);  // about 94.8

    const auto before = readPageOutlines(source);
    const auto after = readPageOutlines(destination);
    ASSERT_EQ(after.size(), 5u);
    for (int page : {0, 1, 3, 4}) {
        SCOPED_TRACE(page + 1);
        EXPECT_EQ(countImagePaintings(pageContent(destination, after[page])), 0);
        EXPECT_EQ(pageContent(destination, after[page]), pageContent(source, before[page]));
    }
}

TEST_F(ImageStamping, StretchesTheImageToTheZoneWhateverItsProportions)
{
    writePdf(source, 1);
    makeJpeg(image, "-size 600x200 xc:green");
    ASSERT_EQ(stamp(parameters(), SignatureZone{1, 530, 390, 1001, 1234}), 0);
    const Painting drawn = findPainting(destination);
    EXPECT_NEAR(drawn.matrix.a, 128.4, 1e-3);
    EXPECT_NEAR(drawn.matrix.d, 94.8, 1e-3);
}

TEST_F(ImageStamping, PageZeroCountsAsNoZone)
{
    writePdf(source, 3);
    makeJpeg(image, "-size 127x94 xc:blue");
    ASSERT_EQ(stamp(parameters(), SignatureZone{0, 530, 390, 1001, 1234}), 0);
    const Painting drawn = findPainting(destination);
    EXPECT_EQ(drawn.page, 1);
    EXPECT_EQ(drawn.matrix.e, 300.0);
    EXPECT_EQ(drawn.matrix.f, 50.0);
    EXPECT_NEAR(drawn.matrix.a, 127.0, 1e-4);
}

TEST_F(ImageStamping, AZonePastTheLastPageFailsWithoutWritingAnything)
{
    writePdf(source, 2);
    makeJpeg(image, "-size 40x30 xc:blue");
    const std::string original = readFile(source);
    StampingObjects objects;
    testing::internal::CaptureStdout();
    bool failed = false;
    try {
        stampSignatureImage(parameters(), SignatureZone{3, 530, 390, 100, 100}, interPath, objects);
    } catch (const RunEnd&) {
        ADD_FAILURE() << "no error of the step's own: the driver reports it";
    } catch (...) {
        failed = true;  // the driver's last guard turns it into error 0099
    }
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(failed);
    EXPECT_FALSE(fileExists(destination));
    EXPECT_EQ(readFile(source), original);
}

TEST_F(ImageStamping, ImageThatIsNotJpegEndsTheRunWithError0050)
{
    writePdf(source, 1);
    ASSERT_EQ(runShell("convert -size 40x30 xc:red 'png:" + image + "'").exitStatus, 0);
    std::string printed;
    EXPECT_EQ(stamp(parameters(), noZone, &printed), 50);
    EXPECT_EQ(printed, expected::simpleSigningHeader + expected::error0050(image));
    EXPECT_FALSE(fileExists(destination));
}

// Every image that cannot be embedded as it stands: error 0050, nothing written, no hang.
TEST_F(ImageStamping, BadImagesEndTheRunWithError0050)
{
    writePdf(source, 1);
    makeJpeg(image, "-size 64x64 xc:'#336699'");
    const std::string jpeg = readFile(image);
    ASSERT_EQ(runShell("convert -size 40x30 xc:red 'png:" + folder.file("png") + "'").exitStatus, 0);
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"png", readFile(folder.file("png"))},
        {"zero_bytes", ""},
        {"truncated", jpeg.substr(0, jpeg.size() / 2)},
        {"20000x20000_declared", withDeclaredSize(jpeg, 20000, 20000)},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        writeFile(image, bytes);
        std::string printed;
        EXPECT_EQ(stamp(parameters(), noZone, &printed), 50);
        EXPECT_NE(printed.find(expected::error0050Start), std::string::npos) << printed;
        EXPECT_FALSE(fileExists(destination));
    }
    std::remove(image.c_str());
    EXPECT_EQ(stamp(parameters(), noZone), 50) << "a missing file";
}

// Sources that the PDF library cannot open: left to the driver (error 0099), nothing written,
// the source untouched.
TEST_F(ImageStamping, UnreadableSourcesAreLeftToTheDriver)
{
    makeJpeg(image, "-size 40x30 xc:blue");
    writePdf(source, 2);
    const std::string pdf = readFile(source);
    std::string corrupt = pdf;
    corrupt.replace(corrupt.find("/Type /Font"), 11, "@@(((<<<<<<");
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"zero_bytes", ""},
        {"text", "Ceci n'est pas un PDF.\n"},
        {"truncated", pdf.substr(0, pdf.size() / 2)},
        {"corrupt_object", corrupt},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        writeFile(source, bytes);
        EXPECT_EQ(stamp(parameters(), noZone), -1);
        EXPECT_FALSE(fileExists(destination));
        EXPECT_EQ(readFile(source), bytes);
    }

    writePdf(source, 2);
    ASSERT_EQ(runShell("qpdf --encrypt secret owner 256 -- '" + source + "' '" + folder.file("locked.pdf") + "'").exitStatus, 0);
    copyFile(folder.file("locked.pdf"), source);
    EXPECT_EQ(stamp(parameters(), noZone), -1) << "a user password is needed to open it";
    EXPECT_FALSE(fileExists(destination));
}

// A file encrypted with an owner password only opens without a password: it is stamped and
// stays encrypted.
TEST_F(ImageStamping, StampsAFileEncryptedWithoutUserPassword)
{
    writePdf(folder.file("plain.pdf"), 2);
    ASSERT_EQ(runShell("qpdf --encrypt '' owner 256 -- '" + folder.file("plain.pdf") + "' '" + source + "'").exitStatus, 0);
    makeJpeg(image, "-size 127x94 xc:red");
    const std::string original = readFile(source);
    ASSERT_EQ(stamp(parameters(), noZone), 0);
    EXPECT_EQ(readFile(source), original);
    EXPECT_EQ(qpdfCheckProblems(destination), "");
    const Raster page = renderPage(destination, 1, 72);
    EXPECT_EQ(page.warnings, "");
    EXPECT_GT(page.pixel(300 + 63, 842 - 50 - 47)[0], 200);
    EXPECT_LT(page.pixel(300 + 63, 842 - 50 - 47)[1], 60);
}

TEST_F(ImageStamping, ResourcesThatCannotTakeTheImageEndTheRunWithError0051)
{
    writePdf(source, 1);
    // A broken resource dictionary: /XObject is a number.
    std::string pdf = readFile(source);
    pdf.replace(pdf.find("/Font << /F1 3 0 R >>"), 21, "/XObject 5 /Zz << >> ");
    writeFile(source, pdf);
    makeJpeg(image, "-size 40x30 xc:blue");
    std::string printed;
    EXPECT_EQ(stamp(parameters(), noZone, &printed), 51);
    EXPECT_NE(printed.find(expected::error0051(image)), std::string::npos) << printed;
}

TEST_F(ImageStamping, UnwritableOutputEndsTheRunWithError0052NamingIt)
{
    writePdf(source, 1);
    makeJpeg(image, "-size 40x30 xc:blue");
    destination = folder.file("missing/destination.pdf");
    interPath = folder.file("missing/inter.pdf");
    for (int mode : {1, 0}) {
        std::string printed;
        EXPECT_EQ(stamp(parameters(mode), noZone, &printed), 52);
        const std::string named = mode == 1 ? destination : interPath;
        EXPECT_NE(printed.find(expected::error0052(named)), std::string::npos) << printed;
    }
}

TEST_F(ImageStamping, ReleasesTheObjectsImageFirstAndKeepsThemUntilAsked)
{
    writePdf(source, 1);
    makeJpeg(image, "-size 40x30 xc:blue");
    StampingObjects objects;
    testing::internal::CaptureStdout();
    stampSignatureImage(parameters(0), noZone, interPath, objects);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(objects.document && objects.painter && objects.image) << "mode 0 keeps them for the cleaning step";
    releaseStampingObjects(objects);
    EXPECT_FALSE(objects.document || objects.painter || objects.image);
}

// A content stream that leaves the coordinate system flipped (as some producers write it)
// must not move the stamp: it lands in the page's own coordinates.
TEST_F(ImageStamping, LandsInThePageCoordinatesWhateverStateTheContentLeaves)
{
    writePdf(source, {"1 0 0 -1 0 842 cm 0 0 1 rg 0 0 50 50 re f\n"});
    makeJpeg(image, "-size 127x94 xc:red");
    ASSERT_EQ(stamp(parameters(), noZone), 0);
    const Raster page = renderPage(destination, 1, 72);
    EXPECT_EQ(page.warnings, "");
    const unsigned char* inside = page.pixel(300 + 63, 842 - 50 - 47);
    EXPECT_GT(inside[0], 200);
    EXPECT_LT(inside[1], 60);
    const unsigned char* flippedPlace = page.pixel(300 + 63, 50 + 47);
    EXPECT_GT(flippedPlace[1], 200) << "nothing at the mirrored place";
    const unsigned char* square = page.pixel(25, 25);  // the page's own drawing is unchanged
    EXPECT_GT(square[2], 200);
    EXPECT_LT(square[0], 60);
}

// The library names the new image after its object number; a page that already uses that
// name for another image (a file stamped and renumbered before) must still get the new one.
TEST_F(ImageStamping, DrawsItsOwnImageWhenThePageAlreadyUsesTheLibraryName)
{
    std::string names;
    for (int n = 1; n <= 30; ++n) names += "/XOb" + std::to_string(n) + " 4 0 R ";
    const std::string content = "q 50 0 0 50 20 20 cm /XOb7 Do Q\n";
    writePdfObjects(source, {"<< /Type /Catalog /Pages 2 0 R >>",
                             "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /XObject << " + names +
                                 ">> >> /Contents 5 0 R >>",
                             "<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceRGB "
                             "/BitsPerComponent 8 /Length 3 >>\nstream\n" + std::string("\x00\xff\x00", 3) +
                                 "\nendstream",
                             "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream"});
    makeJpeg(image, "-size 127x94 xc:red");
    ASSERT_EQ(stamp(parameters(), noZone), 0);
    EXPECT_EQ(qpdfCheckProblems(destination), "");
    const Raster page = renderPage(destination, 1, 72);
    EXPECT_EQ(page.warnings, "");
    EXPECT_GT(page.pixel(300 + 63, 842 - 50 - 47)[0], 200);
    EXPECT_LT(page.pixel(300 + 63, 842 - 50 - 47)[1], 60) << "the new image, not the page's old one";
    EXPECT_GT(page.pixel(45, 842 - 45)[1], 200) << "the page's own image still shows";
}

struct ColourCase {
    const char* name;
    const char* convertArguments;
    int red, green, blue;
};

void PrintTo(const ColourCase& c, std::ostream* os) { *os << c.name; }

class StampedColours : public ImageStamping, public ::testing::WithParamInterface<ColourCase> {};

// Grey, RGB and CMYK (Adobe-inverted) JPEGs show their own colours, not a negative.
TEST_P(StampedColours, ShowTheImageColours)
{
    const ColourCase& c = GetParam();
    writePdf(source, 1);
    makeJpeg(image, std::string("-size 127x94 ") + c.convertArguments);
    ASSERT_EQ(stamp(parameters(), noZone), 0);
    EXPECT_EQ(qpdfCheckProblems(destination), "");
    const Raster page = renderPage(destination, 1, 72);
    EXPECT_EQ(page.warnings, "");
    const unsigned char* pixel = page.pixel(300 + 63, 842 - 50 - 47);
    EXPECT_NEAR(pixel[0], c.red, 40);
    EXPECT_NEAR(pixel[1], c.green, 40);
    EXPECT_NEAR(pixel[2], c.blue, 40);
}

INSTANTIATE_TEST_SUITE_P(Cases, StampedColours,
    ::testing::Values(ColourCase{"grey", "xc:gray25 -colorspace Gray", 64, 64, 64},
                      ColourCase{"rgb", "xc:'#c02020'", 192, 32, 32},
                      ColourCase{"cmyk_dark", "xc:'#202060' -colorspace CMYK", 32, 32, 96},
                      ColourCase{"cmyk_light", "xc:'#e0e0a0' -colorspace CMYK", 224, 224, 160}));

TEST_F(ImageStamping, LoadsJpegWhateverTheNameSays)
{
    writePdf(source, 1);
    for (const char* name : {"a.jpeg", "b.JPEG", "c.JpEg", "d.JPG", "e.jPg"}) {
        SCOPED_TRACE(name);
        image = folder.file(name);
        makeJpeg(image, "-size 40x30 xc:blue");
        EXPECT_EQ(stamp(parameters(), noZone), 0);
        EXPECT_EQ(qpdfCheckProblems(destination), "");
        std::remove(destination.c_str());
    }
}

} // namespace
