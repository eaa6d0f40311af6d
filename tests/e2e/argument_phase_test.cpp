/*
 * Runs the built program with bad or unusual argument lists and checks the exact standard output,
 * the exit status, and that every error waits at least testPauseMs. Ten arguments pass the
 * argument phase, and the nonexistent paths make any such run stop later, after the banner. The
 * quiet build is checked to still print argument errors but no banner.
 */
#include <gtest/gtest.h>

#include "tests/support/expected_messages.h"
#include "tests/support/test_support.h"

using namespace testsupport;

namespace {

using expected::error0001;
using expected::error0002;

// What every run that passes the argument phase prints first.
const std::string bannerAndParametersHeader = expected::banner + expected::parametersHeader;

// Positions: 0 mode, 1 source, 2 destination, 3 thumbprint, 4 thumbprint key index, 5 PIN, 6 PIN
// key index, 7 time-stamp flag, 8 reason, 9 location. An index of -1 takes the value as given.
std::vector<std::string> tenArguments(const std::string& mode)
{
    return {mode, "/nonexistent/in.pdf", "/nonexistent/out.pdf", "ABCD", "-1", "1234", "-1", "0", "motif", "lieu"};
}

struct ArgumentCase {
    const char* name;
    std::vector<std::string> args;
    int exitStatus;
    std::string out;  // the whole standard output: nothing comes before these errors
};

// Makes gtest print the case name instead of the struct's bytes in failure messages.
void PrintTo(const ArgumentCase& c, std::ostream* os) { *os << c.name; }

class ArgumentErrors : public ::testing::TestWithParam<ArgumentCase> {};

TEST_P(ArgumentErrors, PrintExactlyTheMessageAndExitWithItsNumber)
{
    const auto& c = GetParam();
    const RunResult result = runProgram(programPath(), c.args);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.exitStatus, c.exitStatus);
    EXPECT_GE(result.elapsedMs, testPauseMs()) << "every error pauses";
}

std::vector<std::string> withArgument(std::vector<std::string> args, size_t index, const std::string& value)
{
    args[index] = value;
    return args;
}

// Malformed or missing arguments give error 0001 with exit 1. A well-formed number that is not a
// mode, such as 7, -1, 2 or 9, gives error 0002 with exit 2. Key indexes must lie in 0 to 19. With
// thumbprint key index 3, "ABCD" is read as encrypted and refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, ArgumentErrors,
    ::testing::Values(
        ArgumentCase{"none", {}, 1, error0001},
        ArgumentCase{"loneZero", {"0"}, 1, error0001},
        ArgumentCase{"loneOne", {"1"}, 1, error0001},
        ArgumentCase{"loneSeven", {"7"}, 2, error0002("7")},
        ArgumentCase{"loneMinusOne", {"-1"}, 2, error0002("-1")},
        ArgumentCase{"letters", {"abc"}, 1, error0001},
        ArgumentCase{"decimalPoint", {"1.0"}, 1, error0001},
        ArgumentCase{"hexPrefix", {"0x1"}, 1, error0001},
        ArgumentCase{"empty", {""}, 1, error0001},
        ArgumentCase{"modeTwoWithAllArguments", tenArguments("2"), 2, error0002("2")},
        ArgumentCase{"nineArgumentsMode1", {"1", "a.pdf", "b.pdf", "t", "-1", "p", "-1", "0", "r"}, 1, error0001},
        ArgumentCase{"nineArgumentsMode0", {"0", "a.pdf", "b.pdf", "t", "-1", "p", "-1", "0", "r"}, 1, error0001},
        ArgumentCase{"mode1ThumbprintIndexWord", withArgument(tenArguments("1"), 4, "x"), 1, error0001},
        ArgumentCase{"mode1PinIndexWord", withArgument(tenArguments("1"), 6, "1.5"), 1, error0001},
        ArgumentCase{"mode1TimeStampWord", withArgument(tenArguments("1"), 7, "oui"), 1, error0001},
        ArgumentCase{"mode1ThumbprintIndex20", withArgument(tenArguments("1"), 4, "20"), 1, error0001},
        ArgumentCase{"mode0ThumbprintIndex20", withArgument(tenArguments("0"), 4, "20"), 1, error0001},
        ArgumentCase{"mode0PinIndex20", withArgument(tenArguments("0"), 6, "20"), 1, error0001},
        ArgumentCase{"mode0PinIndexMinus2", withArgument(tenArguments("0"), 6, "-2"), 1, error0001},
        ArgumentCase{"mode1ThumbprintNotBase64", withArgument(tenArguments("1"), 4, "3"), 1, error0001}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ArgumentPhase, ModeReadsWithBlanksSignAndLeadingZero)
{
    // Blanks, a plus sign and a leading zero are all accepted as mode 1. rfind(prefix, 0) == 0
    // tests that the output starts with the prefix.
    for (const std::string mode : {" 1 ", "+1", "01"}) {
        const RunResult result = runProgram(programPath(), tenArguments(mode));
        EXPECT_EQ(result.out.rfind(bannerAndParametersHeader + expected::startOf(expected::simpleMode, " d'un"), 0), 0u)
            << mode;
    }
}

TEST(ArgumentPhase, Mode1IgnoresPinKeyIndexOutsideTheTable)
{
    // In mode 1 no PIN is used, so an index of 25 is not checked.
    const RunResult result = runProgram(programPath(), withArgument(tenArguments("1"), 6, "25"));
    EXPECT_EQ(result.out.rfind(bannerAndParametersHeader, 0), 0u) << result.out;
}

TEST(ArgumentPhase, BannerAndParameterLinesInMode1)
{
    const RunResult result = runProgram(programPath(), tenArguments("1"));
    const std::string start = bannerAndParametersHeader + expected::simpleMode +
                              expected::sourceParameter("/nonexistent/in.pdf") +
                              expected::destinationParameter("/nonexistent/out.pdf");
    EXPECT_EQ(result.out.substr(0, start.size()), start);
    // The reason is printed only in mode 0.
    EXPECT_EQ(result.out.find("motif"), std::string::npos);
}

TEST(ArgumentPhase, BannerAndParameterLinesInMode0)
{
    const RunResult result = runProgram(programPath(), tenArguments("0"));
    const std::string start = bannerAndParametersHeader + expected::probativeMode +
                              expected::sourceParameter("/nonexistent/in.pdf") +
                              expected::destinationParameter("/nonexistent/out.pdf") +
                              expected::reasonParameter("motif") + expected::locationParameter("lieu");
    EXPECT_EQ(result.out.substr(0, start.size()), start);
    EXPECT_EQ(result.out.find("1234"), std::string::npos) << "the PIN is never shown";
}

TEST(ArgumentPhase, QuietBuildStillPrintsArgumentErrors)
{
    const RunResult result = runProgram(quietProgramPath(), {"9"});
    EXPECT_EQ(result.out, error0002("9"));
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_GE(result.elapsedMs, testPauseMs());
}

TEST(ArgumentPhase, QuietBuildPrintsNoBanner)
{
    const RunResult result = runProgram(quietProgramPath(), tenArguments("1"));
    // The banner lines contain "#####", so their absence shows the banner was not printed.
    EXPECT_EQ(result.out.find("#####"), std::string::npos);
}

} // namespace
