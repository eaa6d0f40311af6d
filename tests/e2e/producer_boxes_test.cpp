#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "platform/dynamic_library.h"
#include "tests/support/expected_messages.h"
#include "tests/support/pdf_inspection.h"
#include "tests/support/stamp_fixtures.h"
#include "tests/support/test_support.h"
#include "zone/xml_dom_parsing_nodes.h"

using namespace testsupport;

namespace {

// A rectangle in points of its page, origin at the page's bottom left.
struct Box {
    int page = 0;
    double left = 0;
    double bottom = 0;
    double right = 0;
    double top = 0;
};

// Signature boxes as office suites and browsers draw them: the PDFs of
// tests/fixtures/producers/, made by scripts/make_producer_pdfs.sh. Each box is the grey
// fill that `mutool trace` shows.
struct ProducerCase {
    const char* name;         // the fixture's file name without .pdf
    std::optional<Box> box;   // none: no fill that may be taken for a signature box
};

void PrintTo(const ProducerCase& c, std::ostream* os) { *os << c.name; }

std::string fixture(const std::string& name) { return sourceDir() + "/tests/fixtures/producers/" + name + ".pdf"; }

// The zone that the build's page-analysis library and the zone reader find in the file.
std::optional<Box> zoneFoundIn(const std::string& pdf)
{
    using PageDescription = const char* (*)(const char*);
    DynamicLibrary library(programFolder() + "Lectozone.so");
    const auto describe = reinterpret_cast<PageDescription>(library.symbol("MatchRectObjFromPDF"));
    if (describe == nullptr) {
        ADD_FAILURE() << "the build's Lectozone.so cannot be used";
        return std::nullopt;
    }
    int32_t page = -1, width = -1, height = -1, left = -1, bottom = -1;
    XMLDOMParsingNodes(describe(pdf.c_str()), "#d9d9d9", "#d7", 530, 390, 25, &page, &width, &height, &left, &bottom);
    if (page == -1) return std::nullopt;
    const double point = 72.0 / 300.0;
    return Box{page, left * point, bottom * point, (left + width) * point, (bottom + height) * point};
}

void expectWithinAPoint(const std::optional<Box>& found, const std::optional<Box>& expected)
{
    ASSERT_EQ(found.has_value(), expected.has_value());
    if (!expected) return;
    EXPECT_EQ(found->page, expected->page);
    EXPECT_NEAR(found->left, expected->left, 1.0);
    EXPECT_NEAR(found->bottom, expected->bottom, 1.0);
    EXPECT_NEAR(found->right, expected->right, 1.0);
    EXPECT_NEAR(found->top, expected->top, 1.0);
}

class ProducerBoxes : public ::testing::TestWithParam<ProducerCase> {};

TEST_P(ProducerBoxes, AreFoundWithinAPointAndStampedOver)
{
    const ProducerCase& c = GetParam();
    const std::string source = fixture(c.name);
    expectWithinAPoint(zoneFoundIn(source), c.box);

    TempFolder folder;
    const std::string red = folder.file("red.jpg");
    const std::string signedFile = folder.file("signed.pdf");
    makeJpeg(red, "-size 127x94 xc:'#ff0000'");
    const RunResult run =
        runProgram(programPath(), {"1", source, signedFile, "", "-1", "", "-1", "0", "", "", "", red});
    const Painting painting = findPainting(signedFile);
    const Matrix& m = painting.matrix;

    if (!c.box) {
        EXPECT_EQ(run.exitStatus, 255) << run.out;
        EXPECT_NE(run.out.find(expected::startOf(expected::warning0001, " =>")), std::string::npos) << run.out;
        EXPECT_EQ(painting.page, 1);
        EXPECT_EQ(m.e, 300.0);
        EXPECT_EQ(m.f, 50.0);
        EXPECT_NEAR(m.a, 127.0, 1e-3);
        EXPECT_NEAR(m.d, 94.0, 1e-3);
        return;
    }

    const Box& box = *c.box;
    EXPECT_EQ(run.exitStatus, 0) << run.out;
    EXPECT_NE(run.out.find(expected::zoneFoundStart(box.page)), std::string::npos) << run.out;
    ASSERT_EQ(painting.page, box.page);
    // The stamp covers the box, its corner moved left and down by less than a point and its
    // size 1.2 points larger.
    EXPECT_LE(m.e, box.left + 0.5);
    EXPECT_GT(m.e, box.left - 1.5);
    EXPECT_LE(m.f, box.bottom + 0.5);
    EXPECT_GT(m.f, box.bottom - 1.5);
    EXPECT_GE(m.e + m.a, box.right - 0.5);
    EXPECT_LT(m.e + m.a, box.right + 1.5);
    EXPECT_GE(m.f + m.d, box.top - 0.5);
    EXPECT_LT(m.f + m.d, box.top + 1.5);
    const Raster page = renderPage(signedFile, box.page, 36);
    const unsigned char* centre = page.pixel(static_cast<int>((box.left + box.right) / 4),
                                             page.height - static_cast<int>((box.bottom + box.top) / 4));
    EXPECT_GT(centre[0], 200);
    EXPECT_LT(centre[1], 60) << "red over the box's centre";
}

// Ghostscript and Cairo redraw every path in their own way; the boxes stay where they were.
TEST_P(ProducerBoxes, StayFoundWhenGhostscriptOrCairoRewritesTheFile)
{
    const ProducerCase& c = GetParam();
    TempFolder folder;
    const std::string source = fixture(c.name);
    const std::string gs = folder.file("gs.pdf");
    const std::string cairo = folder.file("cairo.pdf");
    const std::vector<std::pair<std::string, std::string>> rewrites = {
        {gs, "gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=pdfwrite -sOutputFile=" + gs + " '" + source + "'"},
        {cairo, "pdftocairo -pdf '" + source + "' " + cairo},
    };
    for (const auto& [rewritten, command] : rewrites) {
        SCOPED_TRACE(command);
        const RunResult made = runShell(command);
        ASSERT_EQ(made.exitStatus, 0) << made.err;
        expectWithinAPoint(zoneFoundIn(rewritten), c.box);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, ProducerBoxes,
    ::testing::Values(
        // LibreOffice 7.4: a table cell and a merged range are filled with re, a text frame, a
        // drawn rectangle and a slide's box with m l l l l l h f* from the middle of a side.
        ProducerCase{"writer-table-cell", Box{1, 340.200, 650.239, 467.350, 743.789}},
        ProducerCase{"writer-text-frame", Box{2, 340.150, 124.689, 467.300, 218.289}},
        ProducerCase{"draw-rectangle", Box{2, 311.811, 181.360, 439.002, 274.960}},
        ProducerCase{"calc-merged-range", Box{1, 226.658, 636.491, 353.849, 730.119}},
        ProducerCase{"impress-tall-box", Box{1, 623.622, 92.494, 717.222, 219.684}},
        ProducerCase{"draw-rounded-box", std::nullopt},
        // Chromium: boxes of whole CSS pixels, 170 x 125 (127.5 x 93.75 points).
        ProducerCase{"chromium-box", Box{1, 315.000, 73.170, 442.500, 166.920}},
        ProducerCase{"chromium-table-cell", Box{2, 282.000, 635.670, 409.500, 729.420}},
        ProducerCase{"chromium-rounded-box", std::nullopt},
        ProducerCase{"chromium-small-box", std::nullopt}),
    [](const auto& info) {
        std::string name = info.param.name;
        for (char& ch : name) if (ch == '-') ch = '_';
        return name;
    });

} // namespace
