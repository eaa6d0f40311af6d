/*
 * Checks the work files inter.pdf and clean.pdf that runs leave in the destination's folder. One
 * test puts stale copies in place and checks that a successful mode-1 run removes them. The other
 * test first makes a probative run fail for lack of its cleaning tool, so its stamped file stays.
 * It then shows that a run stopped at a check, or writing to another folder, leaves that file as
 * is, and that the next full run into the same folder removes it.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/test_pdf_builder.h"
#include "tests/support/test_support.h"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> runArguments(const std::string& mode, const std::string& source, const std::string& destination)
{
    // "ABCD" and "1234" name no real token, so only mode-1 runs, which sign without it, can
    // succeed.
    return {mode, source, destination, "ABCD", "-1", "1234", "-1", "0", "motif", "lieu"};
}

void writeOnePagePdf(const std::string& path)
{
    TestPdfBuilder pdf;
    pdf.addPage("BT /F1 12 Tf 72 720 Td (Acte a signer) Tj ET", "<< /Font << /F1 3 0 R >> >>");
    pdf.write(path);
}

TEST(WorkFilesOfRuns, SuccessfulSimpleRunLeavesNoWorkFile)
{
    TempFolder folder;
    fs::create_directory(folder.file("out"));
    writeOnePagePdf(folder.file("in.pdf"));
    const std::string source = readFile(folder.file("in.pdf"));
    // Stale work files placed before the run must be gone afterwards, though this run did not make
    // them.
    writeFile(folder.file("out/inter.pdf"), "stale");
    writeFile(folder.file("out/clean.pdf"), "stale");

    const RunResult result = runProgram(programPath(), runArguments("1", folder.file("in.pdf"), folder.file("out/new.pdf")));
    EXPECT_EQ(result.exitStatus, 255) << "text but no signature box: warning 0001\n" << result.out;
    EXPECT_TRUE(fileExists(folder.file("out/new.pdf")));
    EXPECT_FALSE(fileExists(folder.file("out/inter.pdf")));
    EXPECT_FALSE(fileExists(folder.file("out/clean.pdf")));
    EXPECT_EQ(readFile(folder.file("in.pdf")), source);
}

// A probative run stopped by the missing cleaning tool leaves its stamped file; runs that stop
// at a check, or whose destination lies elsewhere, leave it too; the next run with a
// destination in that folder removes it.
TEST(WorkFilesOfRuns, StampedFileOfAFailedRunStaysUntilTheNextRunInThatFolder)
{
    // A copy of the program folder without mutool, so the mode-0 run stops with 101 after writing
    // its stamped work file.
    ProgramFolderCopy withoutCleaningTool(false, {"mutool"});
    TempFolder folder;
    fs::create_directory(folder.file("out"));
    fs::create_directory(folder.file("other"));
    writeOnePagePdf(folder.file("in.pdf"));

    const RunResult failed =
        runProgram(withoutCleaningTool.program(), runArguments("0", folder.file("in.pdf"), folder.file("out/a.pdf")));
    ASSERT_EQ(failed.exitStatus, 101) << failed.out;
    const std::string stamped = readFile(folder.file("out/inter.pdf"));
    ASSERT_FALSE(stamped.empty());

    const RunResult stoppedAtCheck =
        runProgram(programPath(), runArguments("1", folder.file("missing.pdf"), folder.file("out/b.pdf")));
    // A missing source stops the run at a check before it touches the out folder.
    EXPECT_EQ(stoppedAtCheck.exitStatus, 9);
    const RunResult elsewhere = runProgram(programPath(), runArguments("1", folder.file("in.pdf"), folder.file("other/b.pdf")));
    // The run into other/ must not stop at a check like status 9; whatever else it ends with,
    // out/inter.pdf must be untouched.
    EXPECT_FALSE(elsewhere.exitStatus >= 3 && elsewhere.exitStatus <= 13) << elsewhere.out;
    EXPECT_EQ(readFile(folder.file("out/inter.pdf")), stamped);

    // Only the cleanup matters here, so the result is not checked.
    runProgram(programPath(), runArguments("1", folder.file("in.pdf"), folder.file("out/b.pdf")));
    EXPECT_FALSE(fileExists(folder.file("out/inter.pdf")));
    EXPECT_FALSE(fileExists(folder.file("out/clean.pdf")));
}

} // namespace
