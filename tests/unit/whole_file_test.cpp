#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

#include "platform/whole_file.h"
#include "tests/support/test_support.h"

using namespace testsupport;

namespace {

std::vector<unsigned char> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

TEST(WholeFile, WriteReplacesTheFileWholeAndLeavesNothingElse)
{
    TempFolder folder;
    const std::string path = folder.file("signed.pdf");
    writeFile(path, "an older and much longer content");
    std::string content(300000, 'x');
    content[0] = '\0';  // binary content, NULs included
    writeWholeFile(path, bytesOf(content));
    EXPECT_EQ(readFile(path), content);
    EXPECT_EQ(readWholeFile(path), bytesOf(content));
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.path())) ++entries;
    EXPECT_EQ(entries, 1) << "no temporary file stays behind";
}

TEST(WholeFile, FailuresAreReportedWithThePath)
{
    TempFolder folder;
    const std::string missing = folder.file("absent/signed.pdf");
    try {
        writeWholeFile(missing, bytesOf("content"));
        FAIL();
    } catch (const WholeFileError& error) {
        EXPECT_NE(std::string(error.what()).find(missing), std::string::npos) << error.what();
    }
    EXPECT_THROW(readWholeFile(folder.file("clean.pdf")), WholeFileError);
    EXPECT_THROW(readWholeFile(folder.path()), WholeFileError) << "a folder is no file";
}

TEST(WholeFile, SpecialFilesAreRefusedWithoutBlockingOrReading)
{
    TempFolder folder;
    const std::string fifo = folder.file("source.pdf");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_THROW(readWholeFile(fifo), WholeFileError) << "a FIFO without a writer";
    EXPECT_THROW(readWholeFile("/dev/zero"), WholeFileError) << "an endless device";
}

} // namespace
