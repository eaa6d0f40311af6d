/*
 * Tests for the zone reader and for the number reader it uses for attributes. The zone reader
 * takes page-analysis XML text and writes the page, size and lower-left corner of the last filled
 * rectangle whose size fits the expected zone. Every call goes through readZone, which fixes the
 * expected zone at 530 by 390 with a 25 percent tolerance, presets the five outputs to a sentinel
 * and captures standard output. A table of named cases covers the size limits, orientation,
 * attribute and element matching, values carried between elements, and malformed or refused XML.
 * Separate tests cover oversized input, null input, colours and standard error.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "tests/support/expected_messages.h"
#include "tests/support/test_support.h"
#include "zone/attribute_number.h"
#include "zone/xml_dom_parsing_nodes.h"

namespace {

using testsupport::expected::zoneDescriptionNotLoaded;
const int32_t untouched = -7;  // outputs keep it when the reader writes nothing

// One call's return value, its five outputs and what it printed; outputs start at untouched so a
// case can tell an unwritten output from a written -1 or 0.
struct ReaderOutcome {
    int32_t result = 0;
    int32_t page = untouched, width = untouched, height = untouched, left = untouched, bottom = untouched;
    std::string printed;
};

ReaderOutcome readZone(const char* xml, const char* c1 = "#d9d9d9", const char* c2 = "#d7")
{
    ReaderOutcome outcome;
    testing::internal::CaptureStdout();
    // With W 530, H 390 and tol 25 the reader's integer bounds are 397 and 662 for width and 292
    // and 487 for height, each exclusive, so a zone qualifies from 398 to 661 wide and 293 to 486
    // high.
    outcome.result = XMLDOMParsingNodes(xml, c1, c2, 530, 390, 25, &outcome.page, &outcome.width, &outcome.height,
                                        &outcome.left, &outcome.bottom);
    outcome.printed = testing::internal::GetCapturedStdout();
    return outcome;
}

std::string portraitPage(const std::string& graphics, const std::string& page = "1")
{
    // Width 2480 below height 3508 makes the page portrait, so zone width is checked against the
    // width bounds.
    return "<doc><page i=\"" + page + "\" width=\"2480\" height=\"3508\">" + graphics + "</page></doc>";
}

std::string box(int l, int r, int b, int t, const std::string& extra = " filled_rect=\"1\"")
{
    // Edges are inclusive, so the zone is r - l + 1 wide and t - b + 1 high; box(100, 629, 200,
    // 589) is exactly 530 by 390. The default extra attribute marks the element as a filled
    // rectangle, and an empty extra leaves it unmarked.
    return "<graphics" + extra + " l=\"" + std::to_string(l) + "\" r=\"" + std::to_string(r) + "\" b=\"" +
           std::to_string(b) + "\" t=\"" + std::to_string(t) + "\"/>";
}

struct ReaderCase {
    const char* name;
    std::string xml;
    int32_t result;
    // Expected outputs; untouched when nothing is written.
    int32_t page, width, height, left, bottom;
    // Set when the load-failure message must be the whole captured output; otherwise nothing may
    // be printed.
    bool loadMessagePrinted = false;
};

// Lets googletest print a failing case by its name instead of its raw bytes.
void PrintTo(const ReaderCase& c, std::ostream* os) { *os << c.name; }

class ZoneReader : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(ZoneReader, WritesTheLastQualifyingRectangle)
{
    const ReaderCase& c = GetParam();
    const ReaderOutcome outcome = readZone(c.xml.c_str());
    EXPECT_EQ(outcome.result, c.result);
    EXPECT_EQ(outcome.page, c.page);
    EXPECT_EQ(outcome.width, c.width);
    EXPECT_EQ(outcome.height, c.height);
    EXPECT_EQ(outcome.left, c.left);
    EXPECT_EQ(outcome.bottom, c.bottom);
    EXPECT_EQ(outcome.printed, c.loadMessagePrinted ? zoneDescriptionNotLoaded : "");
}

const int32_t u = untouched;

// Wraps one qualifying page in depth levels of <a>; 100 levels must load, while 100000 must not.
std::string nested(int depth)
{
    std::string text;
    for (int i = 0; i < depth; ++i) text += "<a>";
    text += "<page i=\"1\" width=\"1\" height=\"2\">" + box(100, 629, 200, 589) + "</page>";
    for (int i = 0; i < depth; ++i) text += "</a>";
    return text;
}

// Nine levels of entities, each made of ten uses of the one before, so expanding the page number
// would give 10^9 copies of lol; the reader must refuse the document and print the load message
// instead.
const std::string billionLaughs =
    "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">"
    "<!ENTITY lol2 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">"
    "<!ENTITY lol3 \"&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;\">"
    "<!ENTITY lol4 \"&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;\">"
    "<!ENTITY lol5 \"&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;\">"
    "<!ENTITY lol6 \"&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;\">"
    "<!ENTITY lol7 \"&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;\">"
    "<!ENTITY lol8 \"&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;\">"
    "<!ENTITY lol9 \"&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;\">]>"
    "<doc><page i=\"&lol9;\" width=\"1\" height=\"2\">" + box(100, 629, 200, 589) + "</page></doc>";

// Traced through the bounds above: r 396 gives width 397 and r 661 gives 662, both outside. On a
// page not taller than wide, a square one included, width is checked against the height bounds and
// height against the width bounds, so 390 by 530 qualifies. Page and edges carry over from earlier
// elements, but the filled flag does not. An edge clamped from -99999999999 makes the width wrap
// negative. A graphics element without a parent element ends the read with -1 at once. A document
// type declaring an entity or naming an external DTD fails the load.
INSTANTIATE_TEST_SUITE_P(
    Cases, ZoneReader,
    ::testing::Values(
        ReaderCase{"nominalPortrait", portraitPage(box(100, 629, 200, 589)), 1, 1, 530, 390, 100, 200},
        ReaderCase{"widthJustInside", portraitPage(box(0, 397, 0, 389) + box(0, 660, 0, 389)), 1, 1, 661, 390, 0, 0},
        ReaderCase{"width397Fails", portraitPage(box(0, 396, 0, 389)), 1, u, u, u, u, u},
        ReaderCase{"width662Fails", portraitPage(box(0, 661, 0, 389)), 1, u, u, u, u, u},
        ReaderCase{"height293Passes", portraitPage(box(0, 529, 10, 302)), 1, 1, 530, 293, 0, 10},
        ReaderCase{"height486Passes", portraitPage(box(0, 529, 0, 485)), 1, 1, 530, 486, 0, 0},
        ReaderCase{"height292Fails", portraitPage(box(0, 529, 0, 291)), 1, u, u, u, u, u},
        ReaderCase{"height487Fails", portraitPage(box(0, 529, 0, 486)), 1, u, u, u, u, u},
        ReaderCase{"landscapeRefusesNominal",
                   "<d><p i=\"2\" width=\"3508\" height=\"2480\">" + box(100, 629, 200, 589) + "</p></d>", 2, u, u, u, u, u},
        ReaderCase{"landscapeTakesExchanged",
                   "<d><p i=\"2\" width=\"3508\" height=\"2480\">" + box(100, 489, 200, 729) + "</p></d>", 2, 2, 390, 530, 100, 200},
        ReaderCase{"squarePageIsLandscape",
                   "<d><p i=\"2\" width=\"3000\" height=\"3000\">" + box(100, 629, 200, 589) + box(0, 389, 0, 529) + "</p></d>",
                   2, 2, 390, 530, 0, 0},
        ReaderCase{"lastMatchWins", portraitPage(box(100, 629, 200, 589) + box(0, 539, 5, 404) + box(0, 1, 0, 1)), 1, 1, 540,
                   400, 0, 5},
        ReaderCase{"laterPageMatchWins",
                   "<d><p i=\"1\" width=\"1\" height=\"2\">" + box(1, 530, 2, 391) + "</p><p i=\"3\" width=\"1\" height=\"2\">" +
                       box(11, 550, 12, 411) + box(0, 10, 0, 10) + "</p></d>",
                   3, 3, 540, 400, 11, 12},
        ReaderCase{"emptyFilledRectCounts", portraitPage(box(100, 629, 200, 589, " filled_rect=\"\"")), 1, 1, 530, 390, 100, 200},
        ReaderCase{"zeroFilledRectCounts", portraitPage(box(100, 629, 200, 589, " filled_rect=\"0\"")), 1, 1, 530, 390, 100, 200},
        ReaderCase{"withoutFilledRectNeverMatches", portraitPage(box(100, 629, 200, 589, " fc=\"#d9d9d9\"")), 1, u, u, u, u, u},
        ReaderCase{"caseOfAttributeNamesMatters",
                   portraitPage("<graphics Filled_Rect=\"\" l=\"100\" r=\"629\" b=\"200\" t=\"589\"/>"), 1, u, u, u, u, u},
        ReaderCase{"prefixedAttributeIsAnother",
                   "<d xmlns:x=\"urn:x\"><p i=\"1\" width=\"1\" height=\"2\"><graphics x:filled_rect=\"\" l=\"100\" r=\"629\" "
                   "b=\"200\" t=\"589\"/></p></d>",
                   1, u, u, u, u, u},
        ReaderCase{"prefixedElementIsAnother",
                   "<d xmlns:x=\"urn:x\"><p i=\"1\" width=\"1\" height=\"2\"><x:graphics filled_rect=\"\" l=\"100\" r=\"629\" "
                   "b=\"200\" t=\"589\"/></p></d>",
                   -1, u, u, u, u, u},
        ReaderCase{"defaultNamespaceStillMatches",
                   "<d xmlns=\"urn:x\"><p i=\"1\" width=\"1\" height=\"2\">" + box(100, 629, 200, 589) + "</p></d>", 1, 1, 530, 390, 100, 200},
        ReaderCase{"elementNameIsCaseSensitive", portraitPage("<Graphics filled_rect=\"\" l=\"100\" r=\"629\" b=\"200\" t=\"589\"/>"),
                   -1, u, u, u, u, u},
        ReaderCase{"pageCarriedFromEarlierParent",
                   "<d><p i=\"4\" width=\"1\" height=\"2\">" + box(0, 1, 0, 1) + "</p><p>" + box(100, 629, 200, 589) + "</p></d>",
                   4, 4, 530, 390, 100, 200},
        ReaderCase{"noPageReadWritesMinusOne", "<d><p width=\"1\" height=\"2\">" + box(100, 629, 200, 589) + "</p></d>", -1,
                   -1, 530, 390, 100, 200},
        ReaderCase{"pageThatIsNoNumberIsZero", portraitPage(box(100, 629, 200, 589), "x7"), 0, 0, 530, 390, 100, 200},
        ReaderCase{"numbersReadLikeWtoi",
                   portraitPage("<graphics filled_rect=\"\" l=\" 100.9\" r=\"+629abc\" b=\"\t200\" t=\"589 \"/>", " 12.8"), 12, 12, 530,
                   390, 100, 200},
        ReaderCase{"negativeEdges", portraitPage(box(-10, 519, -300, 89)), 1, 1, 530, 390, -10, -300},
        ReaderCase{"edgeCarriedFromEarlierElement",
                   portraitPage(box(100, 0, 0, 0, "") + "<graphics filled_rect=\"\" r=\"629\" b=\"200\" t=\"589\"/>"), 1, 1, 530, 390, 100, 200},
        ReaderCase{"firstElementWithoutEdgesDoesNotQualify", portraitPage("<graphics filled_rect=\"\"/>"), 1, u, u, u, u, u},
        ReaderCase{"filledFlagIsNotCarried", portraitPage(box(100, 629, 200, 589, " filled_rect=\"\"") + "<graphics/>" +
                                                          box(101, 630, 200, 589, "")), 1, 1, 530, 390, 100, 200},
        ReaderCase{"parentOfAnyNameAtAnyDepth",
                   "<x><y><z><group i=\"9\" width=\"1\" height=\"2\"><!-- c -->text" + box(100, 629, 200, 589) +
                       "</group></z></y></x>",
                   9, 9, 530, 390, 100, 200},
        ReaderCase{"noGraphics", "<doc><page i=\"1\"/></doc>", -1, u, u, u, u, u},
        ReaderCase{"nonQualifyingOnThreePages",
                   "<d><p i=\"1\">" + box(0, 1, 0, 1) + "</p><p i=\"2\">" + box(0, 1, 0, 1) + "</p><p i=\"3\">" + box(0, 1, 0, 1) +
                       "</p></d>",
                   3, u, u, u, u, u},
        ReaderCase{"graphicsRoot", "<graphics filled_rect=\"\" l=\"100\" r=\"629\" b=\"200\" t=\"589\"/>", -1, u, u, u, u, u},
        ReaderCase{"graphicsRootHoldingMatches",
                   "<graphics i=\"1\" width=\"1\" height=\"2\">" + box(100, 629, 200, 589) + "</graphics>", -1, u, u, u, u, u},
        ReaderCase{"hugeNumbersClamp", portraitPage(box(0, 529, 0, 389) + "<graphics filled_rect=\"\" l=\"-99999999999\" r=\"0\"/>"), 1, 1, 530, 390, 0, 0},
        ReaderCase{"deepButAllowedNesting", nested(100), 1, 1, 530, 390, 100, 200},
        ReaderCase{"emptyText", "", -1, u, u, u, u, u, true},
        ReaderCase{"notXml", "this is not XML", -1, u, u, u, u, u, true},
        ReaderCase{"twoRoots", portraitPage(box(100, 629, 200, 589)) + "<doc/>", -1, u, u, u, u, u, true},
        ReaderCase{"mismatchedTag", "<doc><page i=\"1\">" + box(100, 629, 200, 589) + "</pag></doc>", -1, u, u, u, u, u, true},
        ReaderCase{"undeclaredEntity", portraitPage(box(100, 629, 200, 589), "&nope;"), -1, u, u, u, u, u, true},
        ReaderCase{"duplicateAttribute", "<d><p i=\"1\" i=\"2\">" + box(100, 629, 200, 589) + "</p></d>", -1, u, u, u, u, u, true},
        ReaderCase{"invalidUtf8", portraitPage(box(100, 629, 200, 589), "\xff"), -1, u, u, u, u, u, true},
        ReaderCase{"billionLaughs", billionLaughs, -1, u, u, u, u, u, true},
        ReaderCase{"internalEntity",
                   "<!DOCTYPE d [<!ENTITY one \"1\">]><d><p i=\"&one;\" width=\"1\" height=\"2\">" + box(100, 629, 200, 589) +
                       "</p></d>",
                   -1, u, u, u, u, u, true},
        ReaderCase{"externalEntity",
                   "<!DOCTYPE d [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><d><p i=\"1\" width=\"1\" height=\"2\">&x;" +
                       box(100, 629, 200, 589) + "</p></d>",
                   -1, u, u, u, u, u, true},
        ReaderCase{"externalDtd",
                   "<!DOCTYPE d SYSTEM \"http://127.0.0.1:9/d.dtd\"><d><p i=\"1\" width=\"1\" height=\"2\">" +
                       box(100, 629, 200, 589) + "</p></d>",
                   -1, u, u, u, u, u, true},
        ReaderCase{"plainDoctypeIsFine",
                   "<!DOCTYPE d><d><p i=\"1\" width=\"1\" height=\"2\">" + box(100, 629, 200, 589) + "</p></d>", 1, 1, 530, 390, 100, 200}),
    [](const auto& info) { return std::string(info.param.name); });

// Built inside the test: as table entries these texts would be copied at every start of
// the test program.
TEST(ZoneReaderInput, OversizedTextsFailTheLoad)
{
    // Nesting 100000 levels deep and an attribute of 20 million digits must both be refused by the
    // loader, leaving the outputs unwritten.
    for (const std::string& xml :
         {nested(100000), portraitPage(box(100, 629, 200, 589, " filled_rect=\"" + std::string(20'000'000, '7') + "\""))}) {
        const ReaderOutcome outcome = readZone(xml.c_str());
        EXPECT_EQ(outcome.result, -1);
        EXPECT_EQ(outcome.page, untouched);
        EXPECT_EQ(outcome.printed, zoneDescriptionNotLoaded);
    }
}

TEST(ZoneReaderColours, TakeNoPartInTheChoice)
{
    // The fill colour differs from both colour arguments, and the second call passes other
    // colours, yet the results must match.
    const std::string xml = portraitPage(box(100, 629, 200, 589, " filled_rect=\"\" fc=\"#000000\""));
    const ReaderOutcome given = readZone(xml.c_str());
    const ReaderOutcome other = readZone(xml.c_str(), "#ffffff", "");
    EXPECT_EQ(other.result, given.result);
    EXPECT_EQ(other.page, given.page);
    EXPECT_EQ(other.width, given.width);
}

TEST(ZoneReaderInput, NullTextIsRefusedLikeAnEmptyOne)
{
    // A null pointer must give the same -1, unwritten outputs and message as empty text.
    const ReaderOutcome outcome = readZone(nullptr);
    EXPECT_EQ(outcome.result, -1);
    EXPECT_EQ(outcome.page, untouched);
    EXPECT_EQ(outcome.printed, zoneDescriptionNotLoaded);
}

TEST(ZoneReaderInput, PrintsNothingOnStandardError)
{
    // A mismatched tag and the entity expansion must report only through the message on standard
    // output; nothing may reach standard error.
    testing::internal::CaptureStderr();
    readZone("<a><b></a>");
    readZone(billionLaughs.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// Only one sign is taken, and white space is allowed only before it, so +-1 and - 1 read as 0;
// digits stop at the first other character, and values past either 32-bit limit give that limit.
TEST(AttributeNumber, ReadsLikeWtoi)
{
    EXPECT_EQ(attributeNumber("12.8"), 12);
    EXPECT_EQ(attributeNumber("  -3"), -3);
    EXPECT_EQ(attributeNumber(""), 0);
    EXPECT_EQ(attributeNumber("a1"), 0);
    EXPECT_EQ(attributeNumber("+-1"), 0);
    EXPECT_EQ(attributeNumber("- 1"), 0);
    EXPECT_EQ(attributeNumber("\v\f\r\n\t 7x"), 7);
    EXPECT_EQ(attributeNumber("2147483647"), 2147483647);
    EXPECT_EQ(attributeNumber("-2147483648"), INT32_MIN);
    EXPECT_EQ(attributeNumber("99999999999999999999"), INT32_MAX);
    EXPECT_EQ(attributeNumber("-99999999999999999999"), INT32_MIN);
}

} // namespace
