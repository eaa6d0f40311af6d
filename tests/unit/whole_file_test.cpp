/*
 * Tests whole-file reading and writing and the checked regular file. Writes go through a
 * replacement created beside the target and put in place only on completion. The path therefore
 * holds either the old or the new content, a link at the path is replaced rather than followed,
 * and files left by killed runs are recognised by name alone. Reads refuse FIFOs, devices and
 * folders without blocking. A RegularFile keeps reading the file it checked even after its name
 * leads elsewhere, and failures are WholeFileError exceptions naming the path.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>

#include "platform/whole_file.h"
#include "tests/support/test_support.h"

using namespace testsupport;

namespace {

namespace fs = std::filesystem;

std::vector<unsigned char> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

// The names are sorted, so comparisons do not depend on directory order.
std::vector<std::string> entriesOf(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(WholeFile, WriteReplacesTheFileWholeAndLeavesNothingElse)
{
    TempFolder folder;
    const std::string path = folder.file("signed.pdf");
    writeFile(path, "an older and much longer content");
    std::string content(300000, 'x');
    // 300000 bytes with a leading NUL replace a shorter text file, so the old content must be gone
    // entirely.
    content[0] = '\0';  // binary content, NULs included
    writeWholeFile(path, bytesOf(content));
    EXPECT_EQ(readFile(path), content);
    EXPECT_EQ(readWholeFile(path), bytesOf(content));
    int entries = 0;
    // Exactly one entry means no replacement file was left beside the target.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.path())) ++entries;
    EXPECT_EQ(entries, 1) << "no temporary file stays behind";
}

TEST(WholeFile, FailuresAreReportedWithThePath)
{
    TempFolder folder;
    // The parent folder does not exist, so the write fails, and the message must contain this
    // path.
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
    // Opening a FIFO that has no writer would normally block a reader; getting an exception shows
    // the call returns instead.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_THROW(readWholeFile(fifo), WholeFileError) << "a FIFO without a writer";
    EXPECT_THROW(readWholeFile("/dev/zero"), WholeFileError) << "an endless device";
}

TEST(WholeFile, ALinkAtThePathIsReplacedNeverWrittenThrough)
{
    TempFolder folder;
    writeFile(folder.file("elsewhere.txt"), "untouched");
    fs::create_symlink(folder.file("elsewhere.txt"), folder.file("signed.pdf"));
    writeWholeFile(folder.file("signed.pdf"), bytesOf("signed"));
    EXPECT_EQ(readFile(folder.file("elsewhere.txt")), "untouched");
    // symlink_status does not follow links, so a regular file here means the link itself was
    // replaced.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(folder.file("signed.pdf"))));
    EXPECT_EQ(readFile(folder.file("signed.pdf")), "signed");
}

TEST(WholeFile, ReplacementLeftUnfinishedLeavesThePathAsItWas)
{
    TempFolder folder;
    writeFile(folder.file("inter.pdf"), "before");
    {
        // The scope ends without complete(), so the destructor must remove the new file and leave
        // the original as it was.
        FileReplacement replacement(folder.file("inter.pdf"));
        replacement.write("after, but never completed", 26);
        EXPECT_EQ(entriesOf(folder.path()).size(), 2u) << "the new file lies beside the old one";
    }
    EXPECT_EQ(readFile(folder.file("inter.pdf")), "before");
    EXPECT_EQ(entriesOf(folder.path()), std::vector<std::string>{"inter.pdf"});
}

TEST(WholeFile, ReplacementWritesAcrossItsBufferAndSeeksBack)
{
    TempFolder folder;
    std::string large(200000, 'a');
    FileReplacement replacement(folder.file("out.pdf"));
    replacement.write("head", 4);
    replacement.write(large.data(), large.size());
    // Over 200004 bytes have been written when seek(1) goes back, and the next two bytes turn
    // "head" into "hEAd", so the seek must reach bytes already past the buffer.
    replacement.seek(1);
    replacement.write("EA", 2);
    replacement.complete();
    EXPECT_EQ(readFile(folder.file("out.pdf")), "hEAd" + large);
}

// What a killed run left unfinished, and nothing else, is removed; a link is removed itself.
TEST(WholeFile, UnfinishedReplacementsAreKnownByTheirNamesOnly)
{
    TempFolder folder;
    writeFile(folder.file("elsewhere.txt"), "untouched");
    // A leading-dot name with two numbers marks an unfinished replacement. The link with such a
    // name is removed, but its target is not. The kept names fail the pattern: a word instead of
    // numbers, text before the dot, or no numbers at all.
    writeFile(folder.file(".tessalograph-12-0.tmp"), "left by a killed run");
    fs::create_symlink(folder.file("elsewhere.txt"), folder.file(".tessalograph-13-0.tmp"));
    for (const char* kept : {"signed.pdf", ".tessalograph-notes.txt", "x.tessalograph-1-0.tmp", ".tessalograph-.tmp"}) {
        writeFile(folder.file(kept), kept);
    }
    removeUnfinishedReplacements(folder.path() + "/");
    EXPECT_EQ(entriesOf(folder.path()), (std::vector<std::string>{".tessalograph-.tmp", ".tessalograph-notes.txt",
                                                                 "elsewhere.txt", "signed.pdf", "x.tessalograph-1-0.tmp"}));
    EXPECT_EQ(readFile(folder.file("elsewhere.txt")), "untouched");
}

// The page-analysis library opens the file again by name: it must meet the file checked.
TEST(WholeFile, ReopeningPathNamesTheFileCheckedWhateverTheNameLeadsToLater)
{
    TempFolder folder;
    writeFile(folder.file("source.pdf"), "checked");
    const RegularFile file(folder.file("source.pdf"));
    // After the check, the name is made to lead to a FIFO, yet reopeningPath still reads the seven
    // checked bytes and size stays 7.
    fs::remove(folder.file("source.pdf"));
    ASSERT_EQ(mkfifo(folder.file("source.pdf").c_str(), 0600), 0);
    EXPECT_EQ(readFile(file.reopeningPath()), "checked");
    EXPECT_EQ(file.size(), 7u);
}

TEST(WholeFile, RegularFileReadsAtAnyOffsetAndRefusesWhatIsNoRegularFile)
{
    TempFolder folder;
    writeFile(folder.file("source.pdf"), "0123456789");
    RegularFile file(folder.file("source.pdf"));
    EXPECT_EQ(file.size(), 10u);
    unsigned char piece[8] = {};
    // With 10 bytes, asking for 8 from offset 6 returns 4, and offset 10 returns 0 rather than
    // failing.
    EXPECT_EQ(file.readAt(6, piece, sizeof piece), 4u) << "fewer bytes at the end only";
    EXPECT_EQ(std::string(reinterpret_cast<char*>(piece), 4), "6789");
    EXPECT_EQ(file.readAt(2, piece, 3), 3u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(piece), 3), "234");
    EXPECT_EQ(file.readAt(10, piece, 3), 0u);

    const std::string fifo = folder.file("fifo.pdf");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The braces construct a temporary directly inside EXPECT_THROW.
    EXPECT_THROW(RegularFile{fifo}, WholeFileError) << "a FIFO without a writer, without blocking";
    EXPECT_THROW(RegularFile{"/dev/zero"}, WholeFileError) << "an endless device";
    EXPECT_THROW(RegularFile{folder.path()}, WholeFileError) << "a folder";
    try {
        RegularFile missing(folder.file("absent.pdf"));
        FAIL();
    } catch (const WholeFileError& error) {
        EXPECT_NE(std::string(error.what()).find(folder.file("absent.pdf")), std::string::npos) << error.what();
    }
}

} // namespace
