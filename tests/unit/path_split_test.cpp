/*
 * Checks splitPath against a table of paths, comparing each of the four returned parts (drive,
 * folder, name, extension) with the expected ones. Each SplitCase row runs as its own test, named
 * after its name field through PrintTo and the name generator at the end of the instantiation.
 */
#include <gtest/gtest.h>

#include "platform/path_split.h"

namespace {

struct SplitCase {
    const char* name;
    std::string path;
    PathParts expected;
};

// Lets GoogleTest print a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

class PathSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(PathSplit, GivesTheFourParts)
{
    const auto& c = GetParam();
    const PathParts parts = splitPath(c.path);
    EXPECT_EQ(parts.drive, c.expected.drive);
    EXPECT_EQ(parts.folder, c.expected.folder);
    EXPECT_EQ(parts.name, c.expected.name);
    EXPECT_EQ(parts.extension, c.expected.extension);
}

// The cases expect each part to hold at most 255 characters: longest.substr(1) + "/" is a
// 255-character folder that fits, while longest + "/" is 256 characters and comes back empty, with
// the other parts still filled in.
const std::string longest(255, 'f');
const std::string tooLong(256, 'f');

// The drive is the first two characters only when the second is a colon. The folder runs through
// the last slash or backslash. The extension starts at the last dot after that, so "x/in.pdf.bak"
// gives name "in.pdf" and extension ".bak".
INSTANTIATE_TEST_SUITE_P(
    Cases, PathSplit,
    ::testing::Values(
        SplitCase{"driveAndFolder", "C:\\Signes\\acte.pdf", {"C:", "\\Signes\\", "acte", ".pdf"}},
        SplitCase{"relativeFolder", "Signes\\acte.pdf", {"", "Signes\\", "acte", ".pdf"}},
        SplitCase{"driveRoot", "C:\\acte.pdf", {"C:", "\\", "acte", ".pdf"}},
        SplitCase{"bareName", "acte.pdf", {"", "", "acte", ".pdf"}},
        SplitCase{"driveWithoutFolder", "c:acte.pdf", {"c:", "", "acte", ".pdf"}},
        SplitCase{"anyCharacterBeforeTheColon", "1:x", {"1:", "", "x", ""}},
        SplitCase{"networkShare", "\\\\srv\\share\\a.pdf", {"", "\\\\srv\\share\\", "a", ".pdf"}},
        SplitCase{"slashes", "/tmp/a/b.pdf", {"", "/tmp/a/", "b", ".pdf"}},
        SplitCase{"mixedSeparatorsLastWins", "/tmp\\a/b\\c.PDF", {"", "/tmp\\a/b\\", "c", ".PDF"}},
        SplitCase{"severalDotsLastSuffix", "x/in.pdf.bak", {"", "x/", "in.pdf", ".bak"}},
        SplitCase{"dotOnlyInFolder", "a.pdf/in", {"", "a.pdf/", "in", ""}},
        SplitCase{"endsInDot", "x/name.", {"", "x/", "name", "."}},
        SplitCase{"onlyExtension", "x/.pdf", {"", "x/", "", ".pdf"}},
        SplitCase{"endsInSeparator", "x/in.pdf\\", {"", "x/in.pdf\\", "", ""}},
        SplitCase{"colonNotSecond", "ab:c.pdf", {"", "", "ab:c", ".pdf"}},
        SplitCase{"empty", "", {"", "", "", ""}},
        SplitCase{"longestPartsFit", longest.substr(1) + "/" + longest + "." + longest.substr(1),
                  {"", longest.substr(1) + "/", longest, "." + longest.substr(1)}},
        SplitCase{"folderTooLongComesBackEmpty", longest + "/x.pdf", {"", "", "x", ".pdf"}},
        SplitCase{"nameTooLongComesBackEmpty", "d/" + tooLong + ".pdf", {"", "d/", "", ".pdf"}},
        SplitCase{"extensionTooLongComesBackEmpty", "d/x." + tooLong.substr(1), {"", "d/", "x", ""}},
        SplitCase{"fourThousandByteName", "d/" + std::string(4000, 'n') + ".jpg", {"", "d/", "", ".jpg"}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
