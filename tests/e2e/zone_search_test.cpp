/*
 * Checks the zone search that a mode-1 run does before stamping, through the page-analysis library
 * the program loads as Lectozone.so from its folder. Each RunFolder copies the program folder and
 * writes a fresh source.pdf per run. zoneSearchOutput cuts out the search's part of the output and
 * withoutTime puts T in place of its time value, so whole reports compare exactly. The project's
 * own library, a missing or unloadable one, and fixture libraries steered by LECTOZONE_FIXTURE_*
 * variables give each kind of answer. The tests check the report text, the warnings, error 0100
 * and the exit status.
 */
#include <gtest/gtest.h>

#include "tests/support/expected_messages.h"
#include "tests/support/pdf_inspection.h"
#include "tests/support/test_pdf_builder.h"
#include "tests/support/test_support.h"

using namespace testsupport;

namespace {

using expected::error0100;
using expected::warning0001;
using expected::warning0003;
const std::string& header = expected::zoneSearchHeader;
const std::string greyBox = "0.85 g 216 48 127.2 93.6 re f\n";
const std::string text = "BT /F1 12 Tf 72 700 Td (Contrat) Tj ET\n";

// The folder macro is joined to the name directly, so it must end with a path separator.
std::string fixtureLibrary(const std::string& name)
{
    return std::string(TESSALOGRAPH_FIXTURE_LIBRARY_FOLDER) + name + ".so";
}

std::vector<std::string> mode1Arguments(const std::string& source, const std::string& destination)
{
    return {"1", source, destination, "ABCD", "-1", "1234", "-1", "0", "motif", "lieu"};
}

// What the zone search printed: from its header to the end of its time line (or of the output).
std::string zoneSearchOutput(const std::string& out)
{
    // No header means the search printed nothing, so "" is compared instead.
    const size_t start = out.find(header);
    if (start == std::string::npos) return "";
    const size_t time = out.find(expected::zoneSearchTimeStart, start);
    if (time == std::string::npos) return out.substr(start);
    // The +2 keeps the blank line that ends the time line, so expected texts end with it too.
    return out.substr(start, out.find("\n\n", time) + 2 - start);
}

// The search output with its time value replaced by T, for exact comparison.
std::string withoutTime(std::string text)
{
    const size_t at = text.find(expected::zoneSearchTimeStart);
    if (at == std::string::npos) return text;
    const size_t from = at + expected::zoneSearchTimeStart.size();
    const size_t to = text.find(" msec.", from);
    const std::string value = text.substr(from, to - from);
    // The time must be printed with exactly six decimals: "12.345678" has size 9 and its dot at 2,
    // so 9 - 2 = 7.
    EXPECT_NE(value.find('.'), std::string::npos) << "printed with %f";
    EXPECT_EQ(value.size() - value.find('.'), 7u) << "six decimals";
    return text.replace(from, to - from, "T");
}

const std::string timed = expected::zoneSearchTime("T");

struct RunFolder {
    // Each RunFolder has its own program folder copy, so replacing or leaving out Lectozone.so
    // affects no other test; quiet picks the quiet build.
    explicit RunFolder(bool quiet = false, const std::vector<std::string>& leaveOut = {}) : program(quiet, leaveOut) {}
    ProgramFolderCopy program;
    TempFolder work;
    RunResult run(const TestPdfBuilder& pdf, const RunOptions& options = {})
    {
        pdf.write(work.file("source.pdf"));
        return runProgram(program.program(), mode1Arguments(work.file("source.pdf"), work.file("signed.pdf")), options);
    }
    // Overwrites the copy's Lectozone.so, so the next run loads the given fixture instead.
    void useLibrary(const std::string& path) { copyFile(path, program.folder.file("Lectozone.so")); }
};

TestPdfBuilder pages(const std::vector<std::string>& contents)
{
    TestPdfBuilder pdf;
    for (const std::string& content : contents) pdf.addPage(content);
    return pdf;
}

// With the project's own page-analysis library.

TEST(ZoneSearch, FindsTheBoxAndTheStampLandsOverItOnItsPage)
{
    RunFolder folder;
    const RunResult result = folder.run(pages({text, text + greyBox, text}));
    // The box is on page 2 of 3 and is reported at (216, 48) with size 127 x 93.
    EXPECT_EQ(withoutTime(zoneSearchOutput(result.out)),
              header + expected::zoneFound(2, 127, 93, 216, 48) + timed);
    ASSERT_EQ(result.exitStatus, 0) << result.out;

    const std::vector<PageOutline> outlines = readPageOutlines(folder.work.file("signed.pdf"));
    ASSERT_EQ(outlines.size(), 3u);
    EXPECT_TRUE(outlines[0].images.empty());
    EXPECT_TRUE(outlines[2].images.empty());
    ASSERT_EQ(outlines[1].images.size(), 1u);
    const auto matrix = matrixOfImage(pageContent(folder.work.file("signed.pdf"), outlines[1]), outlines[1].images[0].name);
    ASSERT_TRUE(matrix.has_value());
    EXPECT_EQ(matrix->e, 216);
    EXPECT_EQ(matrix->f, 48);
    // The stamp is 535 x 395 pixels at 300 dpi: 535 * 72 / 300 = 128.4 and 395 * 72 / 300 = 94.8
    // points, 1.2 points wider and higher than the box.
    EXPECT_NEAR(matrix->a, 535 * 72.0 / 300, 0.01);
    EXPECT_NEAR(matrix->d, 395 * 72.0 / 300, 0.01);
}

TEST(ZoneSearch, SourceWithoutTextButWithABoxWarns0003AndReportsTheZone)
{
    RunFolder folder;
    const RunResult result = folder.run(pages({greyBox}));
    EXPECT_EQ(withoutTime(zoneSearchOutput(result.out)),
              header + warning0003 + expected::zoneFound(1, 127, 93, 216, 48) + timed);
    EXPECT_EQ(result.exitStatus, 253);
}

TEST(ZoneSearch, SourceWithoutTextOrBoxWarns0003Then0001)
{
    RunFolder folder;
    // A black filled square is no grey box, and there is no text, so 0003 comes first, then 0001,
    // and the run ends with 255.
    const RunResult result = folder.run(pages({"0 g 10 10 50 50 re f"}));
    EXPECT_EQ(withoutTime(zoneSearchOutput(result.out)), header + warning0003 + warning0001 + timed);
    EXPECT_EQ(result.exitStatus, 255);
}

TEST(ZoneSearch, StrokedOnlyBoxIsNeverTheZone)
{
    RunFolder folder;
    // Only stroked, never filled, so it is not taken as the zone even at the box's place and size.
    const RunResult result = folder.run(pages({text + "216 48 127.2 93.6 re S"}));
    EXPECT_EQ(withoutTime(zoneSearchOutput(result.out)), header + warning0001 + timed);
    EXPECT_EQ(result.exitStatus, 255);
}

TEST(ZoneSearch, QuietBuildPrintsOnlyTheTimeLineAndKeepsTheWarningCode)
{
    RunFolder folder(true);
    const RunResult result = folder.run(pages({"0 g 10 10 50 50 re f"}));
    EXPECT_EQ(withoutTime(result.out), timed);
    EXPECT_EQ(result.exitStatus, 255);
}

TEST(ZoneSearch, UnreadableSourceWarnsThenEndsWithTheStampingsError)
{
    RunFolder folder;
    // The broken source still goes through the search, which finds neither text nor box; the run
    // then ends with 99 from the stamping step.
    writeFile(folder.work.file("source.pdf"), "%PDF-1.4\nbroken\n");
    const RunResult result = runProgram(folder.program.program(), mode1Arguments(folder.work.file("source.pdf"),
                                                                                 folder.work.file("signed.pdf")));
    EXPECT_EQ(withoutTime(zoneSearchOutput(result.out)), header + warning0003 + warning0001 + timed);
    EXPECT_EQ(result.exitStatus, 99);
}

// A library that is missing or cannot be loaded: the search is skipped without a word.

TEST(ZoneSearch, MissingOrUnloadableLibraryIsSkippedSilently)
{
    // false leaves the library out; true puts a plain text file under its name; both must print
    // only the header and the time line and end with 0.
    for (const bool present : {false, true}) {
        RunFolder folder(false, {"Lectozone.so"});
        if (present) writeFile(folder.program.folder.file("Lectozone.so"), "not a shared library");
        const RunResult result = folder.run(pages({text + greyBox}));
        EXPECT_EQ(withoutTime(zoneSearchOutput(result.out)), header + timed) << "present: " << present;
        EXPECT_EQ(result.exitStatus, 0) << result.out;
    }
}

// Stand-in libraries: every answer the library can give.

struct FixtureCase {
    const char* name;
    std::string library;
    std::vector<std::pair<std::string, std::string>> env;
    std::string searchOutput;  // from the header on, time as T
    int exitStatus;            // 99 or more: the run ends there
};

void PrintTo(const FixtureCase& c, std::ostream* os) { *os << c.name; }

class ZoneSearchAnswers : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(ZoneSearchAnswers, BecomeTheReportWarningsOrError0100)
{
    const FixtureCase& c = GetParam();
    RunFolder folder;
    // useLibrary is called before run, so the fixture is the library this run loads.
    folder.useLibrary(fixtureLibrary(c.library));
    RunOptions options;
    options.env = c.env;
    const RunResult result = folder.run(pages({text}), options);
    EXPECT_EQ(withoutTime(zoneSearchOutput(result.out)), c.searchOutput);
    EXPECT_EQ(result.exitStatus, c.exitStatus);
    // Error 0100 must be the very last output and the run must last at least testPauseMs.
    if (c.exitStatus == 100) {
        EXPECT_EQ(result.out.substr(result.out.size() - error0100.size()), error0100) << "the run's last output";
        EXPECT_GE(result.elapsedMs, testPauseMs());
    }
}

std::string pageXml(const std::string& page, int l, int b)
{
    // One page with one filled rectangle 529 x 389 units wide and tall, with its left and bottom
    // edges at l and b.
    return "<d><p i=\"" + page + "\" width=\"2480\" height=\"3508\"><graphics filled_rect=\"\" l=\"" + std::to_string(l) +
           "\" r=\"" + std::to_string(l + 529) + "\" b=\"" + std::to_string(b) + "\" t=\"" + std::to_string(b + 389) +
           "\"/></p></d>";
}

// At 72 / 300, l = 900 gives 216 and b = 200 gives 48; l = -10 gives -2.4, reported as -2; a page
// attribute of "0" is still reported, while no page attribute at all means no zone; any nonzero
// text value, such as -1, counts as text, so no 0003 is printed.
INSTANTIATE_TEST_SUITE_P(
    Cases, ZoneSearchAnswers,
    ::testing::Values(
        FixtureCase{"textTestMissing", "lectozone_without_text_test", {{"LECTOZONE_FIXTURE_XML", pageXml("1", 900, 200)}},
                    header + error0100, 100},
        FixtureCase{"pageDescriptionMissingAfterNoText", "lectozone_without_page_description",
                    {{"LECTOZONE_FIXTURE_TEXT", "0"}}, header + warning0003 + error0100, 100},
        FixtureCase{"textTestThrows", "scripted_lectozone", {{"LECTOZONE_FIXTURE_THROW", "Lectozone2"}},
                    header + error0100, 100},
        FixtureCase{"pageDescriptionThrowsAfterNoText", "scripted_lectozone",
                    {{"LECTOZONE_FIXTURE_TEXT", "0"}, {"LECTOZONE_FIXTURE_THROW", "MatchRectObjFromPDF"}},
                    header + warning0003 + error0100, 100},
        FixtureCase{"zoneReportIn72Dpi", "scripted_lectozone", {{"LECTOZONE_FIXTURE_XML", pageXml("1", 900, 200)}},
                    header + expected::zoneFound(1, 127, 93, 216, 48) + timed, 0},
        FixtureCase{"negativeLeftTruncatesTowardZero", "scripted_lectozone",
                    {{"LECTOZONE_FIXTURE_XML", pageXml("1", -10, 200)}},
                    header + expected::zoneFound(1, 127, 93, -2, 48) + timed, 0},
        FixtureCase{"pageZeroCountsAsFound", "scripted_lectozone", {{"LECTOZONE_FIXTURE_XML", pageXml("0", 900, 200)}},
                    header + expected::zoneFound(0, 127, 93, 216, 48) + timed, 0},
        FixtureCase{"noPageNumberIsNotFound", "scripted_lectozone",
                    {{"LECTOZONE_FIXTURE_XML", "<d><p width=\"1\" height=\"2\"><graphics filled_rect=\"\" l=\"0\" "
                                               "r=\"529\" b=\"0\" t=\"389\"/></p></d>"}},
                    header + warning0001 + timed, 255},
        FixtureCase{"anyNonZeroTextValue", "scripted_lectozone",
                    {{"LECTOZONE_FIXTURE_TEXT", "-1"}, {"LECTOZONE_FIXTURE_XML", pageXml("1", 900, 200)}},
                    header + expected::zoneFound(1, 127, 93, 216, 48) + timed, 0},
        FixtureCase{"textThatIsNoXml", "scripted_lectozone", {{"LECTOZONE_FIXTURE_XML", "<not xml"}},
                    header + expected::zoneDescriptionNotLoaded + warning0001 + timed, 255}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ZoneSearch, CallsTheTextTestFirstWithTheSourcePath)
{
    RunFolder folder;
    folder.useLibrary(fixtureLibrary("scripted_lectozone"));
    RunOptions options;
    options.env = {{"LECTOZONE_FIXTURE_LOG", folder.work.file("calls.log")}};
    folder.run(pages({text}), options);
    const std::string source = folder.work.file("source.pdf");
    // The log shows the order of calls: the text test Lectozone2 first, then MatchRectObjFromPDF,
    // each given the source's path.
    EXPECT_EQ(readFile(folder.work.file("calls.log")), "Lectozone2 " + source + "\nMatchRectObjFromPDF " + source + "\n");
}

TEST(ZoneSearch, QuietBuildStillPrintsError0100AndTheReadersLoadMessage)
{
    RunFolder quiet(true);
    quiet.useLibrary(fixtureLibrary("scripted_lectozone"));
    RunOptions options;
    options.env = {{"LECTOZONE_FIXTURE_TEXT", "0"}, {"LECTOZONE_FIXTURE_XML", "x"}};
    RunResult result = quiet.run(pages({text}), options);
    // The quiet build still prints the reader's load message, then the time line, and keeps status
    // 255.
    EXPECT_EQ(withoutTime(result.out), expected::zoneDescriptionNotLoaded + timed);
    EXPECT_EQ(result.exitStatus, 255);

    // options is reused with new variables for the second run; on a throw the quiet build's whole
    // output is error 0100 alone.
    options.env = {{"LECTOZONE_FIXTURE_TEXT", "0"}, {"LECTOZONE_FIXTURE_THROW", "MatchRectObjFromPDF"}};
    result = quiet.run(pages({text}), options);
    EXPECT_EQ(result.out, error0100);
    EXPECT_EQ(result.exitStatus, 100);
}

} // namespace
