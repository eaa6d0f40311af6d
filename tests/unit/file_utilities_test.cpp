#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#include "app/file_utilities.h"
#include "platform/file_system.h"
#include "tests/support/test_support.h"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

// A folder with: files a.pdf, b.pdf, "[x].pdf", "\xc3\xa9.pdf" (é), "x:\", a file named
// with a backslash; folders sub.pdf, only/{f1,f2}, empty/, accent/ (é.pdf alone); a link
// to a folder and one that leads nowhere.
class ExistenceFixture {
public:
    ExistenceFixture()
    {
        writeFile(at("a.pdf"), "a");
        writeFile(at("b.pdf"), "b");
        writeFile(at("[x].pdf"), "x");
        writeFile(at("\xc3\xa9.pdf"), "e");
        writeFile(at("x:\\"), "drive-like name");
        writeFile(at("dir\\name.pdf"), "backslash is part of the name");
        fs::create_directory(at("sub.pdf"));
        fs::create_directories(at("only/f1"));
        fs::create_directories(at("only/f2"));
        writeFile(at("only/f1/inside.txt"), "i");
        fs::create_directory(at("empty"));
        fs::create_directory(at("accent"));
        writeFile(at("accent/\xc3\xa9.pdf"), "e");
        fs::create_directory_symlink(at("only"), at("folderLink"));
        fs::create_symlink(at("missing-target"), at("dangling.pdf"));
    }
    std::string at(const std::string& name) const { return folder.file(name); }
    TempFolder folder;
};

struct ExistenceCase {
    const char* name;
    std::string relativePath;  // appended to the fixture folder and '/', unless absolute is set
    int expected;
};

void PrintTo(const ExistenceCase& c, std::ostream* os) { *os << c.name; }

class ExistenceOfPaths : public ::testing::TestWithParam<ExistenceCase> {};

TEST_P(ExistenceOfPaths, TellsFileFolderOrNothing)
{
    static const ExistenceFixture fixture;
    const auto& c = GetParam();
    EXPECT_EQ(Existence(fixture.at(c.relativePath).c_str()), c.expected) << c.relativePath;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExistenceOfPaths,
    ::testing::Values(
        ExistenceCase{"file", "a.pdf", 2},
        ExistenceCase{"folder", "only", 1},
        ExistenceCase{"folderWithTrailingSlash", "only/", 1},
        ExistenceCase{"fileWithTrailingSlash", "a.pdf/", 0},
        ExistenceCase{"missing", "nothing.pdf", 0},
        ExistenceCase{"inMissingFolder", "nofolder/a.pdf", 0},
        ExistenceCase{"folderNamedLikeAPdf", "sub.pdf", 1},
        ExistenceCase{"patternMatchesFolderAndFiles", "*.pdf", 2},
        ExistenceCase{"patternMatchesOnlyFolders", "only/f?", 1},
        ExistenceCase{"patternMatchesNothing", "*.jpg", 0},
        ExistenceCase{"starInEmptyFolderMeetsDotEntries", "empty/*", 1},
        ExistenceCase{"starAmongFilesMeetsAFile", "only/f1/*", 2},
        ExistenceCase{"questionMarkIsOneCharacter", "?.pdf", 2},
        ExistenceCase{"questionMarkMatchesAMultiByteCharacter", "accent/?.pdf", 2},
        ExistenceCase{"questionMarkIsNotOneByte", "accent/??.pdf", 0},
        ExistenceCase{"twoQuestionMarksNeedTwoCharacters", "??.pdf", 0},
        ExistenceCase{"bracketIsOrdinaryInAPattern", "[x]*", 2},
        ExistenceCase{"bracketIsNoCharacterClass", "[ab]*", 0},
        ExistenceCase{"patternInMissingFolder", "nofolder/*", 0},
        ExistenceCase{"wildcardInAFolderPartIsLiteral", "onl?/f1", 0},
        ExistenceCase{"caseCountsInPatterns", "*.PDF", 0},
        ExistenceCase{"colonAtEndGetsBackslash", "x:", 2},
        ExistenceCase{"backslashAtEndIsKept", "x:\\", 2},
        ExistenceCase{"backslashIsPartOfTheName", "dir\\name.pdf", 2},
        ExistenceCase{"linkToFolder", "folderLink", 1},
        ExistenceCase{"danglingLinkIsNotFound", "dangling.pdf", 0},
        ExistenceCase{"patternSkipsDanglingLink", "dang*", 0},
        ExistenceCase{"nameTooLongForTheSystem", std::string(4000, 'n') + ".pdf", 0},
        ExistenceCase{"patternTooLongForTheSystem", std::string(4000, 'n') + "/*", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Existence, EmptyOrNoPathIsNothing)
{
    EXPECT_EQ(Existence(""), 0);
    EXPECT_EQ(Existence(nullptr), 0);
}

TEST(Existence, RelativePatternSearchesTheCurrentFolder)
{
    const ExistenceFixture fixture;
    const std::string previous = fs::current_path();
    fs::current_path(fixture.folder.path() + "/only");
    const int folders = Existence("f*");
    const int nothing = Existence("z*");
    fs::current_path(previous);
    EXPECT_EQ(folders, 1);
    EXPECT_EQ(nothing, 0);
}

struct WildcardCase {
    const char* pattern;
    const char* name;
    bool matches;
};

TEST(WildcardMatching, FollowsStarAndQuestionMarkOnly)
{
    const WildcardCase cases[] = {
        {"*", "", true},          {"*", ".", true},          {"*", "..", true},
        {"a*b", "aXYb", true},    {"a*b", "aXYbc", false},   {"*a", "aaa", true},
        {"a*a*a", "aaa", true},   {"a*a*a", "aa", false},    {"a?c", "abc", true},
        {"a?c", "ac", false},     {"?", "\xc3\xa9", true},   {"??", "\xc3\xa9", false},
        {"?", "\xff", true},      {"[a]", "a", false},       {"[a]", "[a]", true},
        {"*.pdf", "x.pdf.bak", false}, {"*.*", "noext", false}, {"x", "X", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(matchesWildcard(c.pattern, c.name), c.matches) << c.pattern << " / " << c.name;
    }
}

// What smoothDeleteFile did: the existence tests it made and the pauses it asked for.
struct DeletionTrace {
    int existenceTests = 0;
    std::vector<int> pauses;
};

// A stand-in for the waits: the existence answers come from `stillFound` (given the test's
// number, from 1), or from the real Existence when it is empty.
DeletionWaits tracingWaits(DeletionTrace& trace, std::function<bool(int)> stillFound = {})
{
    return DeletionWaits{[&trace, stillFound](const std::string& path) {
                             ++trace.existenceTests;
                             if (stillFound) return stillFound(trace.existenceTests) ? 2 : 0;
                             return Existence(path.c_str());
                         },
                         [&trace](int milliseconds) { trace.pauses.push_back(milliseconds); }};
}

struct DeletionCase {
    const char* name;
    enum { missing, file, folder } entry;
    int timeout;
    std::function<bool(int)> stillFound;  // empty: the real test
    bool result;
    int existenceTests;
    int pauses;
};

void PrintTo(const DeletionCase& c, std::ostream* os) { *os << c.name; }

class SmoothDeletion : public ::testing::TestWithParam<DeletionCase> {};

TEST_P(SmoothDeletion, WaitsWhileTheNameIsFound)
{
    const auto& c = GetParam();
    TempFolder folder;
    const std::string path = folder.file("target.pdf");
    if (c.entry == DeletionCase::file) writeFile(path, "content");
    if (c.entry == DeletionCase::folder) fs::create_directory(path);

    DeletionTrace trace;
    EXPECT_EQ(smoothDeleteFile(path, c.timeout, tracingWaits(trace, c.stillFound)), c.result);
    EXPECT_EQ(trace.existenceTests, c.existenceTests);
    EXPECT_EQ(static_cast<int>(trace.pauses.size()), c.pauses);
    for (int pause : trace.pauses) EXPECT_EQ(pause, 50);
    if (c.entry == DeletionCase::file) {
        EXPECT_FALSE(fileExists(path));
    }
    if (c.entry == DeletionCase::folder) {
        EXPECT_TRUE(fs::is_directory(path)) << "a folder is never deleted";
    }
}

const auto alwaysFound = [](int) { return true; };

INSTANTIATE_TEST_SUITE_P(
    Cases, SmoothDeletion,
    ::testing::Values(
        DeletionCase{"missingNameFailsWithoutPause", DeletionCase::missing, 1, {}, false, 1, 0},
        DeletionCase{"fileGoneAtOnce", DeletionCase::file, 1, {}, true, 1, 0},
        DeletionCase{"folderStaysForTheWholeSecond", DeletionCase::folder, 1, {}, false, 21, 20},
        DeletionCase{"deletedButStillFoundWaitsThenSucceeds", DeletionCase::file, 1, alwaysFound, true, 21, 20},
        DeletionCase{"nameVanishesAfterThreePauses", DeletionCase::file, 1, [](int test) { return test <= 3; },
                     true, 4, 3},
        DeletionCase{"timeoutZeroNeverPauses", DeletionCase::folder, 0, {}, false, 1, 0},
        DeletionCase{"timeoutZeroDeletedFile", DeletionCase::file, 0, alwaysFound, true, 1, 0},
        DeletionCase{"timeoutTwoDoublesThePauses", DeletionCase::folder, 2, {}, false, 41, 40},
        DeletionCase{"negativeTimeoutNeverPauses", DeletionCase::folder, -1, {}, false, 1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SmoothDeletionOnDisk, RealPausesLastAboutASecondForAnEntryThatStays)
{
    TempFolder folder;
    fs::create_directory(folder.file("stays.pdf"));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(smoothDeleteFile(folder.file("stays.pdf"), 1));
    const double elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(elapsed, 1000);
    EXPECT_LT(elapsed, 3000);
}

TEST(SmoothDeletionOnDisk, RemovesALinkNotItsTarget)
{
    TempFolder folder;
    writeFile(folder.file("target.pdf"), "kept");
    fs::create_symlink(folder.file("target.pdf"), folder.file("link.pdf"));
    EXPECT_TRUE(smoothDeleteFile(folder.file("link.pdf"), 1));
    EXPECT_FALSE(fileExists(folder.file("link.pdf")));
    EXPECT_EQ(readFile(folder.file("target.pdf")), "kept");
}

} // namespace
