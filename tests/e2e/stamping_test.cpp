/*
 * Runs the program in mode 1 (simple signature) and checks where the stamped image lands and what
 * happens to bad inputs. Each test uses the StampingRun fixture's own temporary folder, with a red
 * 127 x 94 JPEG made in SetUp. Placement is read back from the written file with findPainting.
 * Rendered pixels check that the red image shows, and other pages are compared with the source by
 * rendering both. expectCleanPdf asks qpdf's check and the renderer to report nothing. Error cases
 * check the exit status, the last message and that no destination is written.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/expected_messages.h"
#include "tests/support/pdf_inspection.h"
#include "tests/support/stamp_fixtures.h"
#include "tests/support/test_support.h"

using namespace testsupport;

namespace {

// The grey signature box of a signing chain: 127.2 x 93.6 points filled #d9d9d9.
std::string greyBoxAt(int x, int y)
{
    // The fill colour is 0.850980 per channel, the #d9d9d9 the program looks for, drawn inside q/Q
    // so the colour does not leak into later content.
    return "q 0.850980 0.850980 0.850980 rg " + std::to_string(x) + " " + std::to_string(y) + " 127.2 93.6 re f Q\n";
}

std::vector<std::string> modeOneArguments(const std::string& source, const std::string& destination,
                                          const std::string& image = "")
{
    // Thumbprint and pin are left empty because a mode-1 run signs without the token; an image,
    // when given, goes in the twelfth argument after an empty eleventh.
    std::vector<std::string> args{"1", source, destination, "", "-1", "", "-1", "0", "", ""};
    if (!image.empty()) {
        args.push_back("");
        args.push_back(image);
    }
    return args;
}

// 255 and 253 are the warning statuses seen in the zone-search tests (no zone found, no text), so
// a run that stamps with a warning still counts as success.
bool succeeded(const RunResult& run) { return run.exitStatus == 0 || run.exitStatus == 255 || run.exitStatus == 253; }

// The written file passes both judges without a word.
void expectCleanPdf(const std::string& pdf, int pageCount)
{
    EXPECT_EQ(qpdfCheckProblems(pdf), "");
    // Every page is rendered at 36 dpi only to collect renderer warnings; the pixels are not used.
    for (int page = 1; page <= pageCount; ++page) EXPECT_EQ(renderPage(pdf, page, 36).warnings, "") << "page " << page;
}

void expectSameRendering(const std::string& a, const std::string& b, int page)
{
    // Both files are rendered at the same 50 dpi so their widths and RGB buffers compare byte for
    // byte.
    const Raster left = renderPage(a, page, 50);
    const Raster right = renderPage(b, page, 50);
    EXPECT_EQ(left.width, right.width);
    EXPECT_TRUE(left.rgb == right.rgb) << "page " << page << " looks different";
}

class StampingRun : public ::testing::Test {
protected:
    TempFolder folder;
    std::string source = folder.file("source.pdf");
    std::string destination = folder.file("signed.pdf");
    std::string redImage = folder.file("red.jpg");

    // The image is 127 x 94 pixels, which at the default place becomes 127 x 94 points, as the
    // producers test checks.
    void SetUp() override { makeJpeg(redImage, "-size 127x94 xc:'#ff0000'"); }
};

TEST_F(StampingRun, TheSampleIsSignedOverItsGreyBox)
{
    const std::string sample = sourceDir() + "/samples/sample.pdf";
    const std::string before = readFile(sample);
    const RunResult run = runProgram(programPath(), modeOneArguments(sample, destination));
    ASSERT_EQ(run.exitStatus, 0) << run.out;
    EXPECT_NE(run.out.find(expected::simpleSigningHeader), std::string::npos);
    // The sample under the source tree must come out of the run byte-identical.
    EXPECT_EQ(readFile(sample), before);
    expectCleanPdf(destination, 1);

    // The box is at (300, 50), 127.2 x 93.6: the image covers it, 1.2 points larger.
    const Painting painting = findPainting(destination);
    EXPECT_EQ(painting.page, 1);
    EXPECT_NEAR(painting.matrix.e, 300, 1.0);
    EXPECT_NEAR(painting.matrix.f, 50, 1.0);
    EXPECT_NEAR(painting.matrix.a, 128.4, 0.5);
    EXPECT_NEAR(painting.matrix.d, 94.8, 0.5);
    // With no image argument the program's own signature_image.jpg is embedded with its bytes
    // unchanged.
    EXPECT_EQ(rawStreamData(destination, painting.image.object), readFile(programFolder() + "signature_image.jpg"))
        << "the default image, embedded unchanged";
}

TEST_F(StampingRun, AZoneOnPageThreeOfFiveGetsTheImageThere)
{
    std::vector<std::string> pages;
    // Only page 3 gets the box, at (120, 200), so a stamp on any other page or at any other place
    // fails the checks below.
    for (int n = 1; n <= 5; ++n) pages.push_back(pageLabelContent(n) + (n == 3 ? greyBoxAt(120, 200) : ""));
    writePdf(source, pages);
    const RunResult run = runProgram(programPath(), modeOneArguments(source, destination, redImage));
    ASSERT_EQ(run.exitStatus, 0) << run.out;
    expectCleanPdf(destination, 5);

    const Painting painting = findPainting(destination);
    EXPECT_EQ(painting.page, 3);
    EXPECT_NEAR(painting.matrix.e, 120, 1.0);
    EXPECT_NEAR(painting.matrix.f, 200, 1.0);
    EXPECT_NEAR(painting.matrix.a, 128.4, 0.5);
    EXPECT_NEAR(painting.matrix.d, 94.8, 0.5);
    const Raster third = renderPage(destination, 3, 72);
    // Raster rows count from the top: the point 60 right of and 45 above the box's corner is at
    // row 842 - 200 - 45 = 597, 842 being the page height this formula assumes; a red pixel has
    // green 0.
    EXPECT_EQ(third.pixel(120 + 60, 842 - 200 - 45)[1], 0) << "red over the box";
    // Pages without the box must render exactly as in the source.
    for (int page : {1, 2, 4, 5}) expectSameRendering(source, destination, page);
}

// Files from other producers (and a compressed-object layout) without a box: the image at
// (300, 50), 127 x 94 points, on page 1; every other page as it was.
TEST_F(StampingRun, FilesOfOtherProducersGetTheImageAtTheDefaultPlace)
{
    writeFile(folder.file("two.ps"), "%!PS\n/Helvetica findfont 24 scalefont setfont\n"
                                     "72 700 moveto (Page one) show showpage\n72 700 moveto (Page two) show showpage\n");
    writePdf(folder.file("plain.pdf"), 3);
    const std::vector<std::pair<const char*, std::string>> producers = {
        {"ghostscript", "gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=pdfwrite -sOutputFile=ghostscript.pdf two.ps"},
        {"cairo", "pdftocairo -pdf plain.pdf cairo.pdf"},
        {"object_streams", "qpdf --object-streams=generate ghostscript.pdf object_streams.pdf"},
    };
    for (const auto& [name, command] : producers) {
        SCOPED_TRACE(name);
        // Each command runs inside the folder and uses relative names; object_streams reads
        // ghostscript.pdf, so it must come after the ghostscript entry.
        ASSERT_EQ(runShell("cd '" + folder.path() + "' && " + command).exitStatus, 0);
        const std::string made = folder.file(std::string(name) + ".pdf");
        const std::string signedFile = folder.file(std::string(name) + "-signed.pdf");
        // Page counts come from the produced file, which differs per producer (2 from the
        // PostScript, 3 from plain.pdf).
        const int pageCount = static_cast<int>(readPageOutlines(made).size());
        const std::string original = readFile(made);

        const RunResult run = runProgram(programPath(), modeOneArguments(made, signedFile, redImage));
        ASSERT_TRUE(succeeded(run)) << run.exitStatus << run.out;
        EXPECT_EQ(readFile(made), original);
        expectCleanPdf(signedFile, pageCount);

        const Painting painting = findPainting(signedFile);
        EXPECT_EQ(painting.page, 1);
        EXPECT_NEAR(painting.matrix.a, 127.0, 1e-3);
        EXPECT_NEAR(painting.matrix.d, 94.0, 1e-3);
        // Without a box the place is exact, not approximate, and the image keeps its own 127 x 94
        // size.
        EXPECT_EQ(painting.matrix.e, 300.0);
        EXPECT_EQ(painting.matrix.f, 50.0);
        const Raster first = renderPage(signedFile, 1, 72);
        const double pageHeight = first.height;  // 72 dpi: one pixel per point
        // 72 dpi gives one pixel per point, so the point (363, 97) from the bottom is row
        // pageHeight - 97, near the middle of the image.
        const unsigned char* inside = first.pixel(300 + 63, static_cast<int>(pageHeight) - 50 - 47);
        EXPECT_GT(inside[0], 230);
        EXPECT_LT(inside[1], 30);
        for (int page = 2; page <= pageCount; ++page) expectSameRendering(made, signedFile, page);
    }
}

TEST_F(StampingRun, AnImageThatIsNotJpegEndsWithError0050InBothBuilds)
{
    writePdf(source, 1);
    const std::string fake = folder.file("signature.JPEG");
    // A PNG under a .JPEG name: the extension alone must not pass the JPEG check.
    ASSERT_EQ(runShell("convert -size 40x30 xc:red 'png:" + fake + "'").exitStatus, 0);
    const std::string message = expected::error0050(fake);
    for (const std::string& program : {programPath(), quietProgramPath()}) {
        SCOPED_TRACE(program);
        const RunResult run = runProgram(program, modeOneArguments(source, destination, fake));
        EXPECT_EQ(run.exitStatus, 50);
        ASSERT_GE(run.out.size(), message.size());
        EXPECT_EQ(run.out.substr(run.out.size() - message.size()), message);
        // The header line must appear in the verbose build and be absent from the quiet one.
        EXPECT_EQ(run.out.find(expected::simpleSigningTitle) != std::string::npos, program == programPath())
            << "the header line is a verbose-only line";
        // Even a failing run takes at least testPauseMs, in both builds.
        EXPECT_GE(run.elapsedMs, testPauseMs());
        EXPECT_FALSE(fileExists(destination));
    }
}

TEST_F(StampingRun, JpegNamedDotJpegInAnyCaseIsStamped)
{
    writePdf(source, 1);
    // Mixed-case .JpEg: the extension check ignores letter case.
    const std::string image = folder.file("Signature.JpEg");
    copyFile(redImage, image);
    const RunResult run = runProgram(programPath(), modeOneArguments(source, destination, image));
    ASSERT_TRUE(succeeded(run)) << run.out;
    EXPECT_EQ(findPainting(destination).page, 1);
}

TEST_F(StampingRun, ASourceThatIsNotAPdfEndsWithError0099AndWritesNothing)
{
    // The text starts with a PDF header but is no PDF, and it must reach the caller unchanged
    // after the failed run.
    writeFile(source, "%PDF-1.4\nnot really\n");
    const RunResult run = runProgram(programPath(), modeOneArguments(source, destination, redImage));
    EXPECT_EQ(run.exitStatus, 99);
    EXPECT_NE(run.out.find(expected::error0099Start), std::string::npos) << run.out;
    EXPECT_FALSE(fileExists(destination));
    EXPECT_EQ(readFile(source), "%PDF-1.4\nnot really\n");
}

} // namespace
