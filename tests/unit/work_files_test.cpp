/*
 * Tests for the helpers that handle a run's files. They cover a write probe that must leave an
 * existing destination exactly as it was and remove anything it creates, and a same-file check
 * that goes by identity rather than text or content. They also cover deriving the inter.pdf and
 * clean.pdf work paths beside the destination, detecting a source or destination that is one of
 * those work files, and preparing and removing work files. Each test works inside its own
 * TempFolder, so no state passes between tests. Preparation is called after a FolderLock on the
 * destination's folder is requested, and whether that lock is held decides which leftover files
 * may be deleted.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "app/work_files.h"
#include "platform/file_system.h"
#include "platform/system_code_page.h"
#include "tests/support/test_support.h"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

// Everything that must not change: content, size, mode and modification time.
struct FileState {
    std::string content;
    off_t size;
    mode_t mode;
    timespec modified;
};

FileState stateOf(const std::string& path)
{
    struct stat status {};
    // lstat describes a symbolic link itself rather than its target; EXPECT rather than ASSERT
    // lets the test go on and report the path that could not be read.
    EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
    return FileState{readFile(path), status.st_size, status.st_mode, status.st_mtim};
}

void expectUnchanged(const FileState& before, const std::string& path)
{
    const FileState after = stateOf(path);
    EXPECT_EQ(after.content, before.content);
    EXPECT_EQ(after.size, before.size);
    EXPECT_EQ(after.mode, before.mode);
    // Modification time is compared to the nanosecond, so a probe that wrote the same bytes back
    // would still be caught even though content and size match.
    EXPECT_EQ(after.modified.tv_sec, before.modified.tv_sec);
    EXPECT_EQ(after.modified.tv_nsec, before.modified.tv_nsec);
}

TEST(WriteProbe, OpensAnExistingFileWithoutChangingIt)
{
    TempFolder folder;
    const std::string path = folder.file("out.pdf");
    writeFile(path, "old destination");
    // A mode other than the creation default, so a probe that deleted and recreated the file would
    // show a different mode.
    chmod(path.c_str(), 0640);
    const FileState before = stateOf(path);
    // The probe must report success on a writable existing file while leaving its 15 bytes, mode
    // 0640 and time stamp as they were.
    EXPECT_TRUE(probeWrite(path));
    expectUnchanged(before, path);
}

TEST(WriteProbe, CreatesAMissingFileAndRemovesIt)
{
    TempFolder folder;
    // The missing file is created for the probe and must be gone afterwards; the emptiness check
    // also rules out any side file left in the folder.
    EXPECT_TRUE(probeWrite(folder.file("new.pdf")));
    EXPECT_FALSE(fileExists(folder.file("new.pdf")));
    EXPECT_TRUE(fs::is_empty(folder.path()));
}

TEST(WriteProbe, FailsWhereNothingCanBeWritten)
{
    TempFolder folder;
    fs::create_directory(folder.file("folder.pdf"));
    fs::create_symlink(folder.file("nowhere"), folder.file("dangling.pdf"));
    mkfifo(folder.file("fifo.pdf").c_str(), 0666);

    EXPECT_FALSE(probeWrite(folder.file("folder.pdf")));
    EXPECT_FALSE(probeWrite(folder.file("missing/out.pdf")));
    // A 4000-character name is longer than a single name may be on common file systems, so the
    // open fails and the probe must report it.
    EXPECT_FALSE(probeWrite(folder.file(std::string(4000, 'n') + ".pdf")));
    EXPECT_FALSE(probeWrite(folder.file("dangling.pdf"))) << "an exclusive creation does not write through a link";
    // The link's target must still be absent after the probe.
    EXPECT_FALSE(fileExists(folder.file("nowhere")));
    // A blocking open of a pipe for writing waits until some reader opens it; the two-second bound
    // requires the probe to give up instead of waiting.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(probeWrite(folder.file("fifo.pdf"))) << "a pipe without reader";
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST(SameFile, ComparesDeviceAndInode)
{
    TempFolder folder;
    writeFile(folder.file("a.pdf"), "a");
    writeFile(folder.file("b.pdf"), "a");
    fs::create_hard_link(folder.file("a.pdf"), folder.file("hard.pdf"));
    fs::create_symlink(folder.file("a.pdf"), folder.file("soft.pdf"));
    fs::create_directory(folder.file("sub"));

    // A path through sub/.. and a hard link name the same file, a symbolic link is followed, a
    // copy with equal bytes is another file, and a missing path matches nothing, not even itself.
    EXPECT_TRUE(sameFile(folder.file("a.pdf"), folder.file("sub/../a.pdf")));
    EXPECT_TRUE(sameFile(folder.file("a.pdf"), folder.file("hard.pdf")));
    EXPECT_TRUE(sameFile(folder.file("soft.pdf"), folder.file("a.pdf")));
    EXPECT_FALSE(sameFile(folder.file("a.pdf"), folder.file("b.pdf"))) << "equal content is not the same file";
    EXPECT_FALSE(sameFile(folder.file("missing.pdf"), folder.file("missing.pdf")));
}

TEST(WorkFilePaths, KeepTheDestinationsFolderExactlyAsWritten)
{
    // Only the last name changes: whatever comes before it, a drive, a share, a doubled slash, a
    // backslash inside a relative path or the colon of a drive-relative path as in c:acte.pdf,
    // must come back in the work paths character for character.
    const struct {
        std::string destination, inter, clean;
    } cases[] = {
        {"C:\\Signes\\acte.pdf", "C:\\Signes\\inter.pdf", "C:\\Signes\\clean.pdf"},
        {"\\\\srv\\share\\acte.pdf", "\\\\srv\\share\\inter.pdf", "\\\\srv\\share\\clean.pdf"},
        {"/data//out/acte.pdf", "/data//out/inter.pdf", "/data//out/clean.pdf"},
        {"rel/a\\acte.pdf", "rel/a\\inter.pdf", "rel/a\\clean.pdf"},
        {"c:acte.pdf", "c:inter.pdf", "c:clean.pdf"},
    };
    for (const auto& c : cases) {
        const WorkFiles workFiles = workFilePaths(c.destination);
        EXPECT_EQ(workFiles.interPath, c.inter);
        EXPECT_EQ(workFiles.cleanPath, c.clean);
    }
}

TEST(PathTakenByWorkFile, FindsASourceOrDestinationThatIsAWorkFile)
{
    TempFolder folder;
    const std::string out = folder.path() + "/out";
    fs::create_directory(out);
    fs::create_directory(folder.file("elsewhere"));
    writeFile(out + "/inter.pdf", "stale or source");
    writeFile(folder.file("elsewhere/in.pdf"), "source");
    writeFile(folder.file("elsewhere/inter.pdf"), "source named like a work file, in another folder");
    // The link to out/clean.pdf is made before its target exists; the target is written below, so
    // by the time the cases run the link leads to the work file.
    fs::create_symlink(out + "/clean.pdf", folder.file("elsewhere/toClean.pdf"));
    fs::create_hard_link(out + "/inter.pdf", folder.file("elsewhere/hard.pdf"));
    writeFile(out + "/clean.pdf", "clean");

    const std::string destination = out + "/acte.pdf";
    // A source counts as taken when it is the same file as a work path, whether through .., a
    // symbolic link or a hard link, and it is returned as given; a file merely named inter.pdf in
    // another folder does not count. A destination counts only when its text names a work file
    // exactly, so CLEAN.PDF, Inter.pdf and clean.pdf.pdf give an empty result.
    const struct {
        std::string source, destination, taken;
    } cases[] = {
        {folder.file("elsewhere/in.pdf"), destination, ""},
        {folder.file("elsewhere/inter.pdf"), destination, ""},
        {out + "/inter.pdf", destination, out + "/inter.pdf"},
        {out + "/../out/inter.pdf", destination, out + "/../out/inter.pdf"},
        {folder.file("elsewhere/toClean.pdf"), destination, folder.file("elsewhere/toClean.pdf")},
        {folder.file("elsewhere/hard.pdf"), destination, folder.file("elsewhere/hard.pdf")},
        {folder.file("elsewhere/in.pdf"), out + "/inter.pdf", out + "/inter.pdf"},
        {folder.file("elsewhere/in.pdf"), out + "/CLEAN.PDF", ""},
        {folder.file("elsewhere/in.pdf"), out + "/Inter.pdf", ""},
        {folder.file("elsewhere/in.pdf"), out + "/clean.pdf.pdf", ""},
    };
    for (const auto& c : cases) {
        const WorkFiles paths = workFilePaths(c.destination);
        EXPECT_EQ(pathTakenByWorkFile(c.source, c.destination, paths), c.taken) << c.source << " -> " << c.destination;
    }
}

// Builds run parameters for a mode-1 run between the two paths, converted from the system code
// page.
RunParameters parametersFor(const std::string& source, const std::string& destination)
{
    RunParameters parameters;
    parameters.mode = 1;
    parameters.sourcePath = fromSystemCodePage(source);
    parameters.destinationPath = fromSystemCodePage(destination);
    return parameters;
}

TEST(WorkFiles, PreparationDeletesStaleWorkFilesAndTheOldDestinationOnly)
{
    TempFolder folder;
    const std::string out = folder.path() + "/out";
    fs::create_directory(out);
    // The destination folder holds the two work files and the old destination, which must go, next
    // to near misses that must stay: another PDF, a work name in other case, and names that lack
    // either the leading dot or the number-number.tmp ending of a run's temporary file.
    for (const char* name : {"inter.pdf", "clean.pdf", "acte.pdf", "other.pdf", "Inter.pdf", ".tessalograph-notes.txt",
                             "tessalograph-1-0.tmp"}) {
        writeFile(out + "/" + name, name);
    }
    // A hidden temporary of the form .tessalograph-number-number.tmp in the destination folder
    // must be deleted; the same name in the source's folder is kept.
    writeFile(out + "/.tessalograph-4242-0.tmp", "left by a run killed while writing");
    writeFile(folder.file("inter.pdf"), "a work-file name in the source's folder");
    writeFile(folder.file(".tessalograph-4242-0.tmp"), "another folder's");
    writeFile(folder.file("in.pdf"), "source");

    // The lock is requested on the destination folder, written with a trailing slash, and must be
    // held before preparation, since holding it is what allows deleting another run's leftover
    // temporaries.
    const FolderLock folderLock(out + "/");
    ASSERT_TRUE(folderLock.held());
    const auto start = std::chrono::steady_clock::now();
    const WorkFiles workFiles = prepareWorkFiles(parametersFor(folder.file("in.pdf"), out + "/acte.pdf"), folderLock);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500)) << "deleted names cost no wait";

    EXPECT_EQ(workFiles.interPath, out + "/inter.pdf");
    EXPECT_EQ(workFiles.cleanPath, out + "/clean.pdf");
    EXPECT_FALSE(fileExists(out + "/inter.pdf"));
    EXPECT_FALSE(fileExists(out + "/clean.pdf"));
    EXPECT_FALSE(fileExists(out + "/acte.pdf"));
    EXPECT_EQ(readFile(out + "/other.pdf"), "other.pdf");
    EXPECT_EQ(readFile(out + "/Inter.pdf"), "Inter.pdf");
    EXPECT_FALSE(fileExists(out + "/.tessalograph-4242-0.tmp"));
    EXPECT_EQ(readFile(out + "/.tessalograph-notes.txt"), ".tessalograph-notes.txt");
    EXPECT_EQ(readFile(out + "/tessalograph-1-0.tmp"), "tessalograph-1-0.tmp");
    EXPECT_EQ(readFile(folder.file(".tessalograph-4242-0.tmp")), "another folder's");
    EXPECT_EQ(readFile(folder.file("inter.pdf")), "a work-file name in the source's folder");
    EXPECT_EQ(readFile(folder.file("in.pdf")), "source");
}

// Without the folder's lock (a file system without locks) another run may be writing there.
TEST(WorkFiles, PreparationWithoutTheLockLeavesUnfinishedFiles)
{
    TempFolder folder;
    writeFile(folder.file("in.pdf"), "source");
    writeFile(folder.file(".tessalograph-4242-0.tmp"), "another run's, being written");
    // A lock requested on a folder that does not exist is not held, so preparation runs in the
    // unlocked case.
    const FolderLock notHeld(folder.file("absent/"));
    ASSERT_FALSE(notHeld.held());
    prepareWorkFiles(parametersFor(folder.file("in.pdf"), folder.file("acte.pdf")), notHeld);
    EXPECT_TRUE(fileExists(folder.file(".tessalograph-4242-0.tmp")));
}

TEST(WorkFiles, RemovalDeletesBothWorkFilesAndKeepsTheDestination)
{
    TempFolder folder;
    writeFile(folder.file("inter.pdf"), "stamped");
    writeFile(folder.file("clean.pdf"), "cleaned");
    writeFile(folder.file("acte.pdf"), "signed");
    // Removal takes the paths derived from the destination, so only inter.pdf and clean.pdf beside
    // it are touched and acte.pdf keeps its content.
    removeWorkFiles(workFilePaths(folder.file("acte.pdf")));
    EXPECT_FALSE(fileExists(folder.file("inter.pdf")));
    EXPECT_FALSE(fileExists(folder.file("clean.pdf")));
    EXPECT_EQ(readFile(folder.file("acte.pdf")), "signed");

    // Mode 1 wrote neither: both deletions return at once.
    const auto start = std::chrono::steady_clock::now();
    removeWorkFiles(workFilePaths(folder.file("acte.pdf")));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
}

} // namespace
