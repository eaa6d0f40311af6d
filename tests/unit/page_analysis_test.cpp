#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include <sys/stat.h>

#include "lectozone/document_analysis.h"
#include "lectozone/page_description_xml.h"
#include "tests/support/raw_pdf.h"
#include "tests/support/test_pdf_builder.h"
#include "tests/support/test_support.h"
#include "zone/xml_dom_parsing_nodes.h"

using namespace testsupport;

namespace {

// The grey signature box, 127.2 x 93.6 points at (216, 48): 530 x 390 at 300 dpi.
const std::string greyBox = "<graphics filled_rect=\"1\" fc=\"#d9d9d9\" l=\"900\" r=\"1429\" b=\"200\" t=\"589\"/>";
const std::string strokedBox = "<graphics l=\"900\" r=\"1429\" b=\"200\" t=\"589\"/>";

std::string describe(const TestPdfBuilder& pdf, const AnalysisLimits& limits = {})
{
    TempFolder folder;
    pdf.write(folder.file("in.pdf"));
    return pageDescriptionXml(analyseFile(folder.file("in.pdf"), limits));
}

bool showsText(const TestPdfBuilder& pdf)
{
    TempFolder folder;
    pdf.write(folder.file("in.pdf"));
    return analyseFile(folder.file("in.pdf")).drawsText();
}

// The graphics lines of the description, one after the other.
std::string graphicsOf(const std::string& xml)
{
    std::string lines;
    size_t at = 0;
    while ((at = xml.find("<graphics", at)) != std::string::npos) {
        const size_t end = xml.find('\n', at);
        lines += xml.substr(at, end - at);
        at = end;
    }
    return lines;
}

TestPdfBuilder onePage(const std::string& content, const std::string& resources = "<< >>")
{
    TestPdfBuilder pdf;
    pdf.addPage(content, resources);
    return pdf;
}

// A page that draws form /Fm1, whose content and dictionary entries are given.
TestPdfBuilder pageWithForm(const std::string& pageContent, const std::string& formEntries,
                            const std::string& formContent)
{
    TestPdfBuilder pdf;
    const int form = pdf.addStream("/Type /XObject /Subtype /Form /BBox [0 0 595 842] " + formEntries, formContent);
    pdf.addPage(pageContent, "<< /XObject << /Fm1 " + std::to_string(form) + " 0 R >> >>");
    return pdf;
}

// A page whose content is stored hexadecimal-encoded: its syntax appears nowhere in the file,
// whose loading would otherwise refuse nesting as deep as some cases draw.
TestPdfBuilder pageWithEncodedContent(const std::string& content)
{
    // The library's decoder reads the closing '>' as a last digit: a line end keeps the stray
    // byte off the last operator.
    TestPdfBuilder pdf;
    const int stream = pdf.addStream("/Filter /ASCIIHexDecode", asciiHex(content + "\n"));
    pdf.addPageWithContentsEntry(std::to_string(stream) + " 0 R");
    return pdf;
}

struct DrawingCase {
    const char* name;
    std::function<TestPdfBuilder()> pdf;
    std::string graphics;
};

void PrintTo(const DrawingCase& c, std::ostream* os) { *os << c.name; }

class Drawings : public ::testing::TestWithParam<DrawingCase> {};

TEST_P(Drawings, AreDescribedAsTheRectanglesTheyDraw)
{
    EXPECT_EQ(graphicsOf(describe(GetParam().pdf())), GetParam().graphics);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Drawings,
    ::testing::Values(
        DrawingCase{"reBox", [] { return onePage("0.85 g 216 48 127.2 93.6 re f"); }, greyBox},
        DrawingCase{"negativeSizeRe", [] { return onePage("0.85 g 343.2 141.6 -127.2 -93.6 re f*"); }, greyBox},
        DrawingCase{"closedPathBox", [] { return onePage("0.85 g 216 48 m 343.2 48 l 343.2 141.6 l 216 141.6 l h f"); },
                    greyBox},
        DrawingCase{"fillClosesAnOpenPath", [] { return onePage("0.85 g 216 48 m 216 141.6 l 343.2 141.6 l 343.2 48 l F"); },
                    greyBox},
        DrawingCase{"pathBackToItsStart",
                    [] { return onePage("0.85 g 216 48 m 343.2 48 l 343.2 141.6 l 216 141.6 l 216 48 l f"); }, greyBox},
        DrawingCase{"nestedSaveAndMatrices",
                    [] {
                        return onePage("q 2 0 0 2 0 0 cm q 1 0 0 1 8 4 cm 0.85 g 100 20 63.6 46.8 re f Q Q "
                                       "0 0 10 10 re f");
                    },
                    greyBox + "<graphics filled_rect=\"1\" fc=\"#000000\" l=\"0\" r=\"41\" b=\"0\" t=\"41\"/>"},
        DrawingCase{"quarterTurnStaysAligned",
                    [] { return onePage("0.85 g 0 1 -1 0 343.2 0 cm 48 0 93.6 127.2 re f"); }, greyBox},
        DrawingCase{"tiltedBoxIsNoRectangle", [] { return onePage("0.85 g 0.7071 0.7071 -0.7071 0.7071 300 0 cm 0 0 127.2 93.6 re f"); },
                    ""},
        DrawingCase{"boxInsideForm",
                    [] { return pageWithForm("q /Fm1 Do Q", "/Matrix [1 0 0 1 200 40]", "0.85 g 16 8 127.2 93.6 re f"); },
                    greyBox},
        DrawingCase{"formUnderPageMatrix",
                    [] { return pageWithForm("q 1 0 0 1 200 0 cm /Fm1 Do Q", "/Matrix [1 0 0 1 0 40]",
                                             "q 0.85 g 16 8 127.2 93.6 re f"); },
                    greyBox},
        DrawingCase{"formStateDoesNotLeak",
                    [] { return pageWithForm("/Fm1 Do 0 0 10 10 re f", "", "1 0 0 1 50 50 cm 0.85 g"); },
                    "<graphics filled_rect=\"1\" fc=\"#000000\" l=\"0\" r=\"41\" b=\"0\" t=\"41\"/>"},
        DrawingCase{"cmykGrey", [] { return onePage("0 0 0 0.15 k 216 48 127.2 93.6 re f"); }, greyBox},
        DrawingCase{"cmykThroughColourSpace",
                    [] { return onePage("/DeviceCMYK cs 0 0 0 0.15 sc 216 48 127.2 93.6 re f"); }, greyBox},
        DrawingCase{"rgbThroughScn", [] { return onePage("/DeviceRGB cs 0.85 0.85 0.85 scn 216 48 127.2 93.6 re f"); },
                    greyBox},
        DrawingCase{"iccBasedRgb",
                    [] {
                        TestPdfBuilder pdf;
                        const int profile = pdf.addStream("/N 3", "not a real profile");
                        pdf.addPage("/Cs1 cs 0.85 0.85 0.85 sc 216 48 127.2 93.6 re f",
                                    "<< /ColorSpace << /Cs1 [/ICCBased " + std::to_string(profile) + " 0 R] >> >>");
                        return pdf;
                    },
                    greyBox},
        DrawingCase{"strokedBoxIsNotFilled", [] { return onePage("0.85 g 216 48 127.2 93.6 re S"); }, strokedBox},
        DrawingCase{"closeAndStroke", [] { return onePage("216 48 m 343.2 48 l 343.2 141.6 l 216 141.6 l s"); },
                    strokedBox},
        DrawingCase{"openStrokeIsThreeSides", [] { return onePage("216 48 m 343.2 48 l 343.2 141.6 l 216 141.6 l S"); },
                    ""},
        DrawingCase{"fillAndStroke", [] { return onePage("0.85 g 216 48 127.2 93.6 re B"); }, greyBox},
        DrawingCase{"clipDrawsNothing", [] { return onePage("216 48 127.2 93.6 re W n"); }, ""},
        DrawingCase{"curvedPathIsNoRectangle",
                    [] { return onePage("216 48 m 343.2 48 l 343.2 141.6 l 216 141.6 216 141.6 216 141.6 c h f"); },
                    ""},
        DrawingCase{"twoBoxesInDrawingOrder", [] { return onePage("0 g 0 0 10 10 re 0.85 g 216 48 127.2 93.6 re f"); },
                    "<graphics filled_rect=\"1\" fc=\"#d9d9d9\" l=\"0\" r=\"41\" b=\"0\" t=\"41\"/>" + greyBox},
        DrawingCase{"corruptStreamKeepsWhatCameBefore",
                    [] { return onePage("0.85 g 216 48 127.2 93.6 re f\n<< /a ( ] >> >> )) [[ <zz> 0 0 10 10 re f"); },
                    greyBox},
        DrawingCase{"formDrawingItself",
                    [] { return pageWithForm("/Fm1 Do", "/Resources << /XObject << /Fm1 3 0 R >> >>",
                                             "0.85 g 216 48 127.2 93.6 re f /Fm1 Do"); },
                    greyBox},
        DrawingCase{"contentsArray",
                    [] {
                        TestPdfBuilder pdf;
                        const int first = pdf.addStream("", "0.85 g 216 48 127.2");
                        const int second = pdf.addStream("", "93.6 re f");
                        pdf.addPageWithContentsEntry("[" + std::to_string(first) + " 0 R " + std::to_string(second) +
                                                     " 0 R 999 0 R]");
                        return pdf;
                    },
                    greyBox},
        DrawingCase{"missingContents", [] { TestPdfBuilder pdf; pdf.addPageWithContentsEntry("999 0 R"); return pdf; },
                    ""},
        DrawingCase{"inlineImageDataIsNoContent",
                    [] { return onePage("BI /W 9 /H 1 /BPC 8 /CS /G ID 0 0 9 9 re f EIx\nEI 0.85 g 216 48 127.2 93.6 re f"); },
                    greyBox},
        DrawingCase{"deeplyNestedOperandsAreSkipped",
                    [] {
                        return pageWithEncodedContent("0.85 g 216 48 127.2 93.6 re f " + std::string(100000, '[') +
                                                      std::string(100000, ']') + " 0 g 0 0 10 10 re f");
                    },
                    greyBox + "<graphics filled_rect=\"1\" fc=\"#000000\" l=\"0\" r=\"41\" b=\"0\" t=\"41\"/>"},
        DrawingCase{"unendedNestingEndsTheContent",
                    [] { return pageWithEncodedContent("0.85 g 216 48 127.2 93.6 re f " + std::string(100000, '[') + " 0 0 10 10 re f"); },
                    greyBox},
        DrawingCase{"dictionaryOperandOfMarkedContent",
                    [] { return onePage("/Span << /MCID 0 /Alt (x ] >> y) >> BDC 0.85 g 216 48 127.2 93.6 re f EMC"); },
                    greyBox},
        DrawingCase{"strayClosingDelimitersMeanNothing", [] { return onePage("] } ) >> 0.85 g 216 48 127.2 93.6 re f"); },
                    greyBox},
        DrawingCase{"escapedFormName",
                    [] {
                        TestPdfBuilder pdf;
                        const int form = pdf.addStream("/Type /XObject /Subtype /Form /BBox [0 0 595 842]",
                                                       "0.85 g 216 48 127.2 93.6 re f");
                        pdf.addPage("/Fm#201 Do", "<< /XObject << /Fm#201 " + std::to_string(form) + " 0 R >> >>");
                        return pdf;
                    },
                    greyBox}),
    [](const auto& info) { return std::string(info.param.name); });

// Outlines drawn with m, l and h, as office suites and browsers draw boxes: a rectangle is one
// closed round of straight segments along the axes, whatever its start, repeated points or
// points in the middle of a side.
struct OutlineCase {
    const char* name;
    std::string content;
    std::string graphics;
};

void PrintTo(const OutlineCase& c, std::ostream* os) { *os << c.name; }

class Outlines : public ::testing::TestWithParam<OutlineCase> {};

TEST_P(Outlines, AreRectanglesWhenTheyGoOnceRoundABox)
{
    EXPECT_EQ(graphicsOf(describe(onePage(GetParam().content))), GetParam().graphics);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Outlines,
    ::testing::Values(
        OutlineCase{"startInTheMiddleOfASide",
                    "0.85 g 279.6 48 m 343.2 48 l 343.2 141.6 l 216 141.6 l 216 48 l 279.6 48 l h f*", greyBox},
        OutlineCase{"startInTheMiddleOfAnUpright", "0.85 g 216 94.8 m 216 141.6 l 343.2 141.6 l 343.2 48 l 216 48 l h f",
                    greyBox},
        OutlineCase{"repeatedPoints",
                    "0.85 g 216 48 m 216 48 l 343.2 48 l 343.2 48 l 343.2 141.6 l 216 141.6 l 216 141.6 l 216 48 l h f",
                    greyBox},
        OutlineCase{"sidesSplitInTwo",
                    "0.85 g 216 48 m 280 48 l 343.2 48 l 343.2 100 l 343.2 141.6 l 216 141.6 l 216 90 l h f", greyBox},
        OutlineCase{"roundingNoise", "0.85 g 216 48 m 343.2 48.0001 l 343.2 141.6 l 216.0001 141.6 l h f", greyBox},
        OutlineCase{"fillClosesAnOutlineStartedMidSide",
                    "0.85 g 279.6 48 m 343.2 48 l 343.2 141.6 l 216 141.6 l 216 48 l f", greyBox},
        OutlineCase{"underAFlippedScaledMatrix",
                    "0.85 g 0.1 0 0 -0.1 0 842 cm 2796 7940 m 3432 7940 l 3432 7004 l 2160 7004 l 2160 7940 l h f",
                    greyBox},
        OutlineCase{"closeFillAndStroke", "0.85 g 279.6 48 m 343.2 48 l 343.2 141.6 l 216 141.6 l 216 48 l b", greyBox},
        OutlineCase{"strokedClosedOutlineIsNotFilled",
                    "0.85 g 279.6 48 m 343.2 48 l 343.2 141.6 l 216 141.6 l 216 48 l h S", strokedBox},
        OutlineCase{"strokeBroughtBackToItsStart",
                    "279.6 48 m 343.2 48 l 343.2 141.6 l 216 141.6 l 216 48 l 279.6 48 l S", strokedBox},
        OutlineCase{"openStrokeLeavesPartOfASide", "279.6 48 m 343.2 48 l 343.2 141.6 l 216 141.6 l 216 48 l S", ""},
        OutlineCase{"lineCurvedIntoPlace",
                    "0.85 g 279.6 48 m 343.2 48 l 343.2 141.6 l 216 141.6 l 216 48 216 48 216 48 c h f", ""},
        OutlineCase{"roundedCorners",
                    "0.85 g 226 48 m 333.2 48 l 343.2 48 343.2 58 v 343.2 131.6 l 343.2 141.6 333.2 141.6 y "
                    "226 141.6 l 216 141.6 216 131.6 v 216 58 l 216 48 226 48 y h f",
                    ""},
        OutlineCase{"quadrilateralWithASlantedSide", "0.85 g 216 48 m 343.2 48 l 343.2 141.6 l 230 141.6 l h f", ""},
        OutlineCase{"midSidePointOffTheLine", "0.85 g 216 48 m 280 48.5 l 343.2 48 l 343.2 141.6 l 216 141.6 l h f", ""},
        OutlineCase{"lShapeOfSquareTurns",
                    "0.85 g 216 48 m 343.2 48 l 343.2 100 l 300 100 l 300 141.6 l 216 141.6 l h f", ""},
        OutlineCase{"zeroWidthOutline", "0.85 g 216 48 m 216 141.6 l 216 141.6 l 216 48 l h f", ""},
        OutlineCase{"zeroWidthRe", "0.85 g 216 48 0 93.6 re f", ""},
        OutlineCase{"twiceRound",
                    "0.85 g 216 48 m 343.2 48 l 343.2 141.6 l 216 141.6 l 216 48 l 343.2 48 l 343.2 141.6 l "
                    "216 141.6 l h f",
                    ""},
        OutlineCase{"backOverTheCorner", "0.85 g 216 48 m 400 48 l 343.2 48 l 343.2 141.6 l 216 141.6 l h f", ""},
        OutlineCase{"backAlongASide", "0.85 g 216 48 m 300 48 l 250 48 l 343.2 48 l 343.2 141.6 l 216 141.6 l h f", ""},
        OutlineCase{"eachSubpathOnItsOwn",
                    "0.85 g 279.6 48 m 343.2 48 l 343.2 141.6 l 216 141.6 l 216 48 l h 0 0 m 10 0 l 10 10 l 5 5 l h f",
                    greyBox}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PageDescription, ListsEveryPageInOrderWithItsMediaBoxIn300Dpi)
{
    TestPdfBuilder pdf;
    pdf.addPage("BT /F1 12 Tf 72 700 Td (one) Tj ET");
    pdf.addPage("0.85 g 216 48 127.2 93.6 re f", "<< >>", "0 0 842 595", "/Rotate 90");
    pdf.addPage("0 g 0 0 10 10 re S", "<< >>", "100 200 712 992");
    EXPECT_EQ(describe(pdf),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<document>\n"
              "<page i=\"1\" width=\"2479\" height=\"3508\">\n</page>\n"
              "<page i=\"2\" width=\"3508\" height=\"2479\">\n" + greyBox + "\n</page>\n"
              "<page i=\"3\" width=\"2550\" height=\"3300\">\n<graphics l=\"0\" r=\"41\" b=\"0\" t=\"41\"/>\n</page>\n"
              "</document>\n");
}

TEST(PageDescription, OfAFileThatIsNoPdfHoldsNoPage)
{
    TempFolder folder;
    writeFile(folder.file("bad.pdf"), "%PDF-1.4\nnothing else\n");
    for (const std::string& path : {folder.file("bad.pdf"), folder.file("missing.pdf")}) {
        const DocumentFindings findings = analyseFile(path);
        EXPECT_FALSE(findings.readable);
        EXPECT_FALSE(findings.drawsText());
        EXPECT_EQ(pageDescriptionXml(findings), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<document>\n</document>\n");
    }
}

struct TextCase {
    const char* name;
    std::function<TestPdfBuilder()> pdf;
    bool showsText;
};

void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class TextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextTest, SeesTextShownByAPageOrTheFormsItDraws)
{
    EXPECT_EQ(showsText(GetParam().pdf()), GetParam().showsText);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextTest,
    ::testing::Values(
        TextCase{"tj", [] { return onePage("BT /F1 12 Tf 72 700 Td (a) Tj ET"); }, true},
        TextCase{"tjArray", [] { return onePage("BT /F1 12 Tf 72 700 Td [(a) 10 (b)] TJ ET"); }, true},
        TextCase{"quote", [] { return onePage("BT /F1 12 Tf 14 TL (a) ' ET"); }, true},
        TextCase{"invisibleText", [] { return onePage("BT 3 Tr /F1 12 Tf 72 700 Td (hidden) Tj ET"); }, true},
        TextCase{"graphicsOnly", [] { return onePage("0.85 g 216 48 127.2 93.6 re f"); }, false},
        TextCase{"emptyTextObject", [] { return onePage("BT /F1 12 Tf ET"); }, false},
        TextCase{"textInDrawnForm", [] { return pageWithForm("/Fm1 Do", "", "BT /F1 12 Tf (a) Tj ET"); }, true},
        TextCase{"textInFormNeverDrawn", [] { return pageWithForm("0 g", "", "BT /F1 12 Tf (a) Tj ET"); }, false},
        TextCase{"textOnALaterPage",
                 [] {
                     TestPdfBuilder pdf;
                     pdf.addPage("0 g 0 0 10 10 re f");
                     pdf.addPage("BT /F1 12 Tf (a) Tj ET");
                     return pdf;
                 },
                 true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PageAnalysisLimits, FormsDrawingEachOtherEndWithinTheDepthLimit)
{
    // Each form draws the next one ten times: without limits 10^20 boxes.
    TestPdfBuilder pdf;
    const int firstForm = 3;
    const int forms = 20;
    for (int i = 0; i < forms; ++i) {
        const int next = firstForm + std::min(i + 1, forms - 1);
        std::string content = "0 0 1 1 re f ";
        for (int k = 0; k < 10; ++k) content += "/Fx Do ";
        pdf.addStream("/Type /XObject /Subtype /Form /BBox [0 0 10 10] /Resources << /XObject << /Fx " +
                          std::to_string(next) + " 0 R >> >>",
                      content);
    }
    pdf.addPage("/Fx Do 0.85 g 216 48 127.2 93.6 re f",
                "<< /XObject << /Fx " + std::to_string(firstForm) + " 0 R >> >>");
    AnalysisLimits limits;
    limits.maxTokens = 2'000'000;
    const auto start = std::chrono::steady_clock::now();
    const std::string xml = describe(pdf, limits);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_NE(xml.find("<page i=\"1\""), std::string::npos);
}

TEST(PageAnalysisLimits, ABoxDrawnAfterAMillionTinyRectanglesIsStillReported)
{
    std::string content;
    content.reserve(16'000'000);
    for (int i = 0; i < 1'000'000; ++i) content += "0 0 1 1 re f\n";
    content += "0.85 g 216 48 127.2 93.6 re f\n";
    const std::string xml = describe(onePage(content));
    const std::string graphics = graphicsOf(xml);
    ASSERT_GE(graphics.size(), greyBox.size());
    EXPECT_EQ(graphics.substr(graphics.size() - greyBox.size()), greyBox);
    EXPECT_LT(xml.size(), 5'000'000u) << "the description stays bounded";
}

// The page elements of the description, one after the other, and the graphics under them.
std::string pagesOf(const std::string& xml)
{
    std::string pages;
    size_t at = 0;
    while ((at = xml.find("<page ", at)) != std::string::npos) {
        const size_t end = xml.find('>', at);
        pages += xml.substr(at, end + 1 - at);
        at = end;
    }
    return pages;
}

std::string describeObjects(const std::vector<std::string>& objects)
{
    TempFolder folder;
    writeFile(folder.file("in.pdf"), pdfFromObjects(objects, 1));
    return pageDescriptionXml(analyseFile(folder.file("in.pdf")));
}

const std::string a4Page = "<page i=\"1\" width=\"2479\" height=\"3508\">";
const std::string greyBoxContent = "<< /Length 29 >>\nstream\n0.85 g 216 48 127.2 93.6 re f\nendstream";

struct PageTreeCase {
    const char* name;
    std::vector<std::string> objects;  // 1 is the catalogue, 2 the root of the page tree
    std::string pages;
};

void PrintTo(const PageTreeCase& c, std::ostream* os) { *os << c.name; }

class PageTrees : public ::testing::TestWithParam<PageTreeCase> {};

TEST_P(PageTrees, ListThePagesThatExistInTreeOrder)
{
    EXPECT_EQ(pagesOf(describeObjects(GetParam().objects)), GetParam().pages);
}

const std::string catalogue = "<< /Type /Catalog /Pages 2 0 R >>";
const std::string a4 = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>";
const std::string letter = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>";
const std::string letterPage = "<page i=\"2\" width=\"2550\" height=\"3300\">";

INSTANTIATE_TEST_SUITE_P(
    Cases, PageTrees,
    ::testing::Values(
        PageTreeCase{"countOfTenBillion", {catalogue, "<< /Type /Pages /Kids [3 0 R] /Count 9999999999 >>", a4}, a4Page},
        PageTreeCase{"kidLeadingBackToTheRoot",
                     {catalogue, "<< /Type /Pages /Kids [3 0 R 5 0 R 4 0 R] /Count 3 >>", a4, letter,
                      "<< /Type /Pages /Parent 2 0 R /Kids [2 0 R 5 0 R] /Count 1 >>"},
                     a4Page + letterPage},
        PageTreeCase{"pageListedTwice", {catalogue, "<< /Type /Pages /Kids [3 0 R 3 0 R] /Count 2 >>", a4},
                     a4Page + "<page i=\"2\" width=\"2479\" height=\"3508\">"},
        PageTreeCase{"missingAndDamagedKids",
                     {catalogue, "<< /Type /Pages /Kids [3 0 R 99 0 R 5 0 R 4 0 R] /Count 3 >>", a4, letter, "(no page)"},
                     a4Page + letterPage},
        PageTreeCase{"nodesAndPagesWithoutTypes",
                     {catalogue, "<< /Kids [5 0 R] >>", "<< /Parent 5 0 R /MediaBox [0 0 595 842] >>",
                      "<< /Parent 5 0 R /MediaBox [0 0 612 792] >>", "<< /Parent 2 0 R /Kids [3 0 R 4 0 R] >>"},
                     a4Page + letterPage},
        PageTreeCase{"pageWrittenInPlace",
                     {catalogue, "<< /Type /Pages /Kids [<< /Type /Page /MediaBox [0 0 595 842] >>] /Count 1 >>"}, a4Page},
        PageTreeCase{"mediaBoxWithReferencesAndNoneAtAll",
                     {catalogue, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
                      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 5 0 R 842] >>", "<< /Type /Page /Parent 2 0 R >>",
                      "595"},
                     a4Page + "<page i=\"2\" width=\"0\" height=\"0\">"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PageTree, PagesInheritTheMediaBoxAndResourcesOfTheNodesAboveThem)
{
    const std::string xml = describeObjects(
        {catalogue,
         "<< /Type /Pages /Kids [4 0 R] /Count 1 /MediaBox [0 0 842 595] /Resources << /XObject << /Fm1 5 0 R >> >> >>",
         "<< /Length 7 >>\nstream\n/Fm1 Do\nendstream", "<< /Type /Pages /Parent 2 0 R /Kids [6 0 R] /Count 1 >>",
         "<< /Type /XObject /Subtype /Form /BBox [0 0 842 595] /Length 29 >>\nstream\n0.85 g 216 48 127.2 93.6 re f\nendstream",
         "<< /Type /Page /Parent 4 0 R /Contents 3 0 R >>"});
    EXPECT_EQ(pagesOf(xml), "<page i=\"1\" width=\"3508\" height=\"2479\">");
    EXPECT_EQ(graphicsOf(xml), greyBox);
}

TEST(PageTree, AFlatTreeOfThousandsOfPagesIsListedWhole)
{
    const int pageCount = 3000;
    std::vector<std::string> objects{catalogue, "", greyBoxContent};
    std::string kids;
    for (int i = 0; i < pageCount; ++i) {
        kids += std::to_string(objects.size() + 1) + " 0 R ";
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 3 0 R >>");
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pageCount) + " >>";
    TempFolder folder;
    writeFile(folder.file("in.pdf"), pdfFromObjects(objects, 1));
    const DocumentFindings findings = analyseFile(folder.file("in.pdf"));
    ASSERT_EQ(findings.pages.size(), static_cast<size_t>(pageCount));
    EXPECT_EQ(findings.pages.back().number, pageCount);
    EXPECT_EQ(findings.pages.back().rectangles.size(), 1u);
}

TEST(PageAnalysisLimits, ContentSharedByPagesIsCountedOnEachPageAgainstTheDocumentBudget)
{
    const std::string content = "0.85 g 216 48 127.2 93.6 re f\n" + std::string(100000, ' ');
    std::vector<std::string> objects{catalogue, "<< /Type /Pages /Kids [4 0 R 5 0 R 6 0 R 7 0 R 8 0 R] /Count 5 >>",
                                     "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream"};
    for (int i = 0; i < 5; ++i) objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 3 0 R >>");
    TempFolder folder;
    writeFile(folder.file("in.pdf"), pdfFromObjects(objects, 1));
    AnalysisLimits limits;
    limits.maxDecodedBytes = 2 * content.size() + content.size() / 2;
    const std::string xml = pageDescriptionXml(analyseFile(folder.file("in.pdf"), limits));
    // The third page is read in part, its box first; the budget is then spent.
    EXPECT_EQ(graphicsOf(xml), greyBox + greyBox + greyBox);
    EXPECT_EQ(xml.find("<page i=\"4\""), std::string::npos);
}

TEST(PageAnalysisLimits, AFormIsCountedEachTimeItIsDrawnWhetherKeptOrNot)
{
    TestPdfBuilder pdf;
    const int form = pdf.addStream("/Type /XObject /Subtype /Form /BBox [0 0 595 842]",
                                   "0.85 g 216 48 127.2 93.6 re f\n" + std::string(10000, ' '));
    std::string draws;
    for (int i = 0; i < 1000; ++i) draws += "/Fm1 Do ";
    pdf.addPage(draws, "<< /XObject << /Fm1 " + std::to_string(form) + " 0 R >> >>");
    for (const size_t cache : {size_t(1) << 20, size_t(0)}) {
        AnalysisLimits limits;
        limits.maxDecodedBytes = 100000;
        limits.maxCachedFormBytes = cache;
        const std::string graphics = graphicsOf(describe(pdf, limits));
        const size_t boxes = graphics.size() / greyBox.size();
        EXPECT_GE(boxes, 9u) << "cache " << cache;
        EXPECT_LE(boxes, 11u) << "cache " << cache;
    }
}

TEST(PageAnalysis, ASourceThatIsNoRegularFileIsUnreadableAtOnce)
{
    TempFolder folder;
    const std::string fifo = folder.file("source.pdf");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {fifo, std::string("/dev/zero"), folder.path()}) {
        const DocumentFindings findings = analyseFile(path);
        EXPECT_FALSE(findings.readable) << path;
        EXPECT_TRUE(findings.pages.empty()) << path;
    }
}

// The zone that the reader finds in the description of a PDF, with the run's values.
struct FoundZone {
    int32_t page = -1, width = -1, height = -1, left = -1, bottom = -1;
};

FoundZone zoneOf(const std::string& pdfPath)
{
    const std::string xml = pageDescriptionXml(analyseFile(pdfPath));
    FoundZone zone;
    XMLDOMParsingNodes(xml.c_str(), "#d9d9d9", "#d7", 530, 390, 25, &zone.page, &zone.width, &zone.height,
                       &zone.left, &zone.bottom);
    return zone;
}

// Other producers: a PostScript program through Ghostscript, then Cairo, MuPDF and qpdf.
class OtherProducers : public ::testing::Test {
protected:
    void SetUp() override
    {
        writeFile(folder.file("doc.ps"),
                  "%!PS\n<< /PageSize [595 842] >> setpagedevice\n"
                  "/Helvetica findfont 12 scalefont setfont\n"
                  "72 700 moveto (Page one) show\n"
                  "0.85 setgray 216 48 127.2 93.6 rectfill showpage\n"
                  "0 setgray 72 700 moveto (Page two) show\n"
                  "0.85 setgray 100 100 127.2 93.6 rectfill\n"
                  "0 setgray 216 48 127.2 93.6 rectstroke\n"
                  "0.85 setgray 300 400 127.2 93.6 rectfill\n"
                  "0 setgray 20 20 500 700 rectstroke showpage\n");
        const RunResult made = runShell("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -sOutputFile=" +
                                        folder.file("gs.pdf") + " " + folder.file("doc.ps"));
        ASSERT_EQ(made.exitStatus, 0) << made.err;
    }

    void expectZoneOnPageTwo(const std::string& path)
    {
        // The last filled box of page two, at (300, 400): within one point (4 units) of what was drawn.
        const FoundZone zone = zoneOf(path);
        EXPECT_EQ(zone.page, 2);
        EXPECT_NEAR(zone.width, 530, 4);
        EXPECT_NEAR(zone.height, 390, 4);
        EXPECT_NEAR(zone.left, 1250, 4);
        EXPECT_NEAR(zone.bottom, 1667, 4);
    }

    TempFolder folder;
};

TEST_F(OtherProducers, Ghostscript) { expectZoneOnPageTwo(folder.file("gs.pdf")); }

TEST_F(OtherProducers, Cairo)
{
    const RunResult made = runShell("pdftocairo -pdf " + folder.file("gs.pdf") + " " + folder.file("cairo.pdf"));
    ASSERT_EQ(made.exitStatus, 0) << made.err;
    expectZoneOnPageTwo(folder.file("cairo.pdf"));
}

TEST_F(OtherProducers, MuPdf)
{
    const RunResult made = runShell("mutool convert -F pdf -o " + folder.file("mupdf.pdf") + " " + folder.file("gs.pdf"));
    ASSERT_EQ(made.exitStatus, 0) << made.err;
    expectZoneOnPageTwo(folder.file("mupdf.pdf"));
}

TEST_F(OtherProducers, QpdfObjectStreams)
{
    const RunResult made = runShell("qpdf --object-streams=generate --compress-streams=y " + folder.file("gs.pdf") +
                                    " " + folder.file("qpdf.pdf"));
    ASSERT_EQ(made.exitStatus, 0) << made.err;
    expectZoneOnPageTwo(folder.file("qpdf.pdf"));
}

TEST_F(OtherProducers, GhostscriptPageWithoutTextShowsNoText)
{
    writeFile(folder.file("graphics.ps"), "%!PS\n0.85 setgray 216 48 127.2 93.6 rectfill showpage\n");
    ASSERT_EQ(runShell("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -sOutputFile=" + folder.file("graphics.pdf") +
                       " " + folder.file("graphics.ps")).exitStatus, 0);
    EXPECT_FALSE(analyseFile(folder.file("graphics.pdf")).drawsText());
    EXPECT_TRUE(analyseFile(folder.file("gs.pdf")).drawsText());
    EXPECT_EQ(zoneOf(folder.file("graphics.pdf")).page, 1);
}

} // namespace
