/*
 * Tests the mode-0 cleaning step, in which the program runs a tool named mutool found beside
 * itself to rewrite the stamped intermediate file. Each test copies the program into fresh folders
 * and decides what, if anything, is named mutool. A missing tool, a directory in its place, a
 * script that fails, and the real tool are checked by exit status, output ending, and which of
 * inter.pdf and clean.pdf exist.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "tests/support/expected_messages.h"
#include "tests/support/test_support.h"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

bool endsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The program and its companions copied into `folder` (copies: the program finds its
// companions through /proc/self/exe). `mutool` is left for the test to place.
void copyProgramInto(const std::string& folder, bool quiet)
{
    const std::string from = quiet ? quietProgramFolder() : programFolder();
    fs::create_directories(folder);
    // fs::copy_file throws when the target exists, so the folder must be fresh.
    for (const char* name : {"tessalograph", "Lectozone.so", "signature_image.jpg"}) {
        fs::copy_file(from + name, folder + name);
    }
}

// A mode-0 run of a one-page source with its grey box, in folders the test chooses.
class ModeZeroRun {
public:
    ModeZeroRun(const std::string& programSubfolder, const std::string& destinationSubfolder, bool quiet = false)
        : programFolder_(root_.path() + "/" + programSubfolder + "/"),
          destinationFolder_(root_.path() + "/" + destinationSubfolder + "/")
    {
        copyProgramInto(programFolder_, quiet);
        fs::create_directories(destinationFolder_);
        // A page of text with the grey box (#d9d9d9) at the bottom right.
        const RunResult made = runProgram(
            "gs", {"-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pdfwrite", "-sOutputFile=" + source(), "-c",
                   "/Helvetica findfont 14 scalefont setfont 72 760 moveto (Attestation de test) show "
                   "0.85098 setgray 300 50 127.2 93.6 rectfill showpage"});
        if (made.exitStatus != 0 || !fileExists(source())) throw std::runtime_error("sample PDF: " + made.err);
        // The settings stay outside the program folder and are found through TESSALOGRAPH_CONFIG,
        // which run() sets.
        writeTestSettings(root_.file("tessalograph.ini"));
    }

    std::string toolPath() const { return programFolder_ + "mutool"; }
    std::string source() const { return root_.file("source.pdf"); }
    std::string interPath() const { return destinationFolder_ + "inter.pdf"; }
    std::string cleanPath() const { return destinationFolder_ + "clean.pdf"; }

    RunResult run() const
    {
        RunOptions options;
        options.env = {{"TESSALOGRAPH_CONFIG", root_.file("tessalograph.ini")}};
        // The thumbprint and PIN are passed in clear (key index -1), and the time-stamp flag is 0.
        return runProgram(programFolder_ + "tessalograph",
                          {"0", source(), destinationFolder_ + "signe.pdf", "ABCD", "-1", "1234", "-1", "0", "motif",
                           "lieu"},
                          options);
    }

private:
    TempFolder root_;
    std::string programFolder_;
    std::string destinationFolder_;
};

struct ToolCase {
    const char* name;
    bool quiet;
    bool folderNamedMutool;  // else nothing named mutool
    int exitStatus;
    std::string outEnd;  // the last lines of the run's output
};

void PrintTo(const ToolCase& c, std::ostream* os) { *os << c.name; }

class ToolFaults : public ::testing::TestWithParam<ToolCase> {};

TEST_P(ToolFaults, EndTheRunAndLeaveTheStampedFile)
{
    const ToolCase& c = GetParam();
    const ModeZeroRun run("programme", "sortie", c.quiet);
    // A directory named mutool counts as found, but executing it fails with EACCES.
    if (c.folderNamedMutool) fs::create_directory(run.toolPath());

    const RunResult result = run.run();
    EXPECT_EQ(result.exitStatus, c.exitStatus) << result.out;
    EXPECT_TRUE(endsWith(result.out, c.outEnd)) << result.out;
    // The progress line is printed only when the tool is found and the build is not quiet.
    const bool progressShown = !c.quiet && c.folderNamedMutool;  // only once the tool is found
    EXPECT_EQ(result.out.find(expected::cleaningProgress) != std::string::npos, progressShown) << result.out;
    EXPECT_GE(result.elapsedMs, testPauseMs()) << "every error pauses";
    EXPECT_TRUE(fileExists(run.interPath()));
    EXPECT_FALSE(fileExists(run.cleanPath()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ToolFaults,
    ::testing::Values(ToolCase{"missing", false, false, 101, expected::error0101},
                      ToolCase{"missingQuiet", true, false, 101, expected::error0101},
                      ToolCase{"folder", false, true, 53, expected::cleaningProgress + expected::error0053(EACCES)},
                      ToolCase{"folderQuiet", true, true, 53, expected::error0053(EACCES)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CleaningTool, ThatFailsWithoutOutputLetsTheRunGoOnToItsLaterError)
{
    const ModeZeroRun run("programme", "sortie");
    // A script that exits 1 without writing a file. The run continues and later ends with exit 99.
    writeFile(run.toolPath(), "#!/bin/sh\nexit 1\n");
    fs::permissions(run.toolPath(), fs::perms::owner_all);

    const RunResult result = run.run();
    EXPECT_EQ(result.exitStatus, 99) << result.out;
    const size_t progress = result.out.find(expected::cleaningProgress);
    ASSERT_NE(progress, std::string::npos) << result.out;
    // The search starts at the progress line, so the error must come after the cleaning step.
    EXPECT_NE(result.out.find(expected::startOf(expected::error0099Start, "exception"), progress), std::string::npos)
        << result.out;
    EXPECT_FALSE(fileExists(run.cleanPath()));
}

// The real mutool, through the link the build puts beside the program, on folders whose
// names a command line would take apart.
TEST(CleaningTool, RewritesTheStampedFileIntoACompletePdfShowingTheStamp)
{
    // Quotes, $( ), spaces and "-d" in folder names: the test passes only if those paths reach the
    // tool unchanged.
    const ModeZeroRun run("dossier \"du\" programme $(x)", "sortie 'a' -d \"b\"");
    fs::create_symlink(fs::read_symlink(programFolder() + "mutool"), run.toolPath());

    const RunResult result = run.run();
    EXPECT_NE(result.out.find(expected::cleaningProgress), std::string::npos) << result.out;
    // Exit 99 is expected because no token answers the thumbprint, yet the cleaned file must
    // already exist. qpdf checks its structure, and pdfimages must still list a JPEG image.
    EXPECT_EQ(result.exitStatus, 99) << "no token answers the thumbprint\n" << result.out;
    ASSERT_TRUE(fileExists(run.cleanPath())) << result.out;
    const RunResult check = runProgram("qpdf", {"--check", run.cleanPath()});
    EXPECT_EQ(check.exitStatus, 0) << check.out << check.err;
    const RunResult images = runProgram("pdfimages", {"-list", run.cleanPath()});
    EXPECT_NE(images.out.find(" jpeg "), std::string::npos) << "the stamp survives the cleaning\n" << images.out;
}

} // namespace
