/*
 * Runs the program end to end against a prepared folder of sources, destinations, links and
 * read-only entries, and checks how it judges its file arguments. Each case builds a fresh Scene,
 * records every entry's content, size, mode and modification time, runs the program (as 'nobody'
 * from a copied program folder, or from inside the scene's folder, when the case asks), then
 * compares the exit status, the tail of standard output and the folder afterwards. FileChecks
 * cases expect exactly one error and no change at all. PassingRuns cases expect the run to get
 * past every check and change nothing but the destination and the two stale work files of its
 * folder.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/expected_messages.h"
#include "tests/support/test_support.h"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

// Runs as the unprivileged user 'nobody', so that permission bits really refuse a write.
const std::vector<std::string> asNobody = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};

// The program to run: for 'nobody', a copy in a temporary folder, since the build folder may
// lie where that user cannot reach.
struct ProgramToRun {
    // Only an unprivileged run makes a copy; otherwise copy stays empty and path() falls back to
    // programPath().
    explicit ProgramToRun(bool unprivileged)
    {
        if (unprivileged) copy.emplace();
    }
    std::string path() const { return copy ? copy->program() : programPath(); }
    // Owned here, so the copy lasts as long as this object; the tests declare it before
    // runProgram, so it outlives the run.
    std::optional<ProgramFolderCopy> copy;
};

// What must not change in a file or link: content (or link target), size, mode, and for a
// file its modification time (the write probe must not touch it).
struct EntryState {
    // The bytes of a regular file or the target of a link; empty for folders.
    std::string content;
    // Set only for regular files; folders and links keep 0.
    off_t size = 0;
    mode_t mode = 0;
    // Nanoseconds combined from seconds and the nanosecond part: 2 s and 5 ns give 2000000005.
    long long modifiedNs = 0;
    // All four fields must match, so rewriting a file with the same bytes still counts as a change
    // through its time.
    bool operator==(const EntryState& other) const
    {
        return content == other.content && size == other.size && mode == other.mode && modifiedNs == other.modifiedNs;
    }
};

using Snapshot = std::map<std::string, EntryState>;

// The iterator does not follow directory links by default, so self -> . is recorded once as a link
// instead of looping; keys are relative to root, so root/out/old.pdf becomes "out/old.pdf".
Snapshot snapshotOf(const std::string& root)
{
    Snapshot snapshot;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        struct stat status {};
        // lstat, not stat, so a link's own mode is kept and cleanLink.pdf records its target text,
        // not the bytes of out/clean.pdf.
        lstat(entry.path().c_str(), &status);
        EntryState state;
        state.mode = status.st_mode;
        if (S_ISREG(status.st_mode)) {
            state.content = readFile(entry.path());
            state.size = status.st_size;
            state.modifiedNs = status.st_mtim.tv_sec * 1000000000LL + status.st_mtim.tv_nsec;
        } else if (S_ISLNK(status.st_mode)) {
            state.content = fs::read_symlink(entry.path()).string();
        }
        snapshot[entry.path().lexically_relative(root).string()] = state;
    }
    return snapshot;
}

// The folder every case runs in ('@' in a case stands for its path):
//   in.pdf (the source), sig.jpg, sig.png, sig.jpe, sig.JpG, folder.pdf/ and dest.pdf/ (folders),
//   out/ with old.pdf (an old destination), the stale work files inter.pdf and clean.pdf,
//        locked.pdf (read-only), hard.pdf (a second name of in.pdf);
//   ro/ (a folder nobody may write in), self -> . (a link to the folder itself),
//   cleanLink.pdf -> out/clean.pdf.
class Scene {
public:
    // The modes set below decide which cases are refused: out/ is open to everyone, locked.pdf and
    // ro/ refuse an unprivileged writer.
    Scene()
    {
        writeFile(at("in.pdf"), "%PDF-1.4 source bytes");
        for (const char* image : {"sig.jpg", "sig.png", "sig.jpe", "sig.JpG"}) writeFile(at(image), "jpeg bytes");
        fs::create_directory(at("folder.pdf"));
        fs::create_directory(at("dest.pdf"));
        fs::create_directory(at("out"));
        // perms::all is 0777, so 'nobody' may create and delete files in out/, which
        // writableFolderAsNobody relies on.
        fs::permissions(at("out"), fs::perms::all);
        writeFile(at("out/old.pdf"), "old destination");
        writeFile(at("out/inter.pdf"), "stale stamped file");
        writeFile(at("out/clean.pdf"), "stale cleaned file");
        writeFile(at("out/locked.pdf"), "read-only destination");
        // Read-only for everyone, the owner included.
        fs::permissions(at("out/locked.pdf"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        // Same file as in.pdf under another name, so comparing names alone cannot tell they are
        // one file.
        fs::create_hard_link(at("in.pdf"), at("out/hard.pdf"));
        fs::create_directory(at("ro"));
        // 0755: only the test's own user may write, so a run as 'nobody' cannot create a file
        // here.
        fs::permissions(at("ro"), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                      fs::perms::others_read | fs::perms::others_exec);
        // The relative target '.' makes @/self/in.pdf reach the same file as @/in.pdf.
        fs::create_directory_symlink(".", at("self"));
        fs::create_symlink(at("out/clean.pdf"), at("cleanLink.pdf"));
    }
    std::string at(const std::string& name) const { return folder.file(name); }
    // Replaces every '@' with the folder path and copies every other byte unchanged, backslashes
    // and invalid bytes included: "@/in.pdf" in folder /tmp/x gives "/tmp/x/in.pdf".
    std::string resolve(const std::string& text) const
    {
        std::string result;
        for (char c : text) result += c == '@' ? folder.path() : std::string(1, c);
        return result;
    }
    TempFolder folder;
};

// Always ten arguments in a fixed order; a set image adds an empty eleventh and the image as
// twelfth, so an image set to "" still passes an empty twelfth argument.
std::vector<std::string> runArguments(const std::string& mode, const std::string& source, const std::string& destination,
                                      const std::optional<std::string>& image, const std::string& thumbprint = "ABCD",
                                      const std::string& pin = "1234")
{
    std::vector<std::string> args = {mode, source, destination, thumbprint, "-1", pin, "-1", "0", "motif", "lieu"};
    if (image) {
        args.push_back("");
        args.push_back(*image);
    }
    return args;
}

// Restarts one character after each hit, so overlapping hits count: "aa" occurs twice in "aaa".
size_t occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

struct CheckCase {
    const char* name;
    std::string mode;
    std::string source, destination;
    // Relative text with '@' is resolved like source and destination before the run.
    std::optional<std::string> image;  // passed as the twelfth argument when set
    int exitStatus;
    std::string message;  // '@' stands for the scene's folder
    bool unprivileged = false;
    std::string thumbprint = "ABCD", pin = "1234";
    // Lets a relative source such as "in.pdf" name the scene's file.
    bool inSceneFolder = false;  // run with the scene's folder as working folder
};

void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

class FileChecks : public ::testing::TestWithParam<CheckCase> {};

TEST_P(FileChecks, FirstFailingCheckEndsTheRunAndChangesNoFile)
{
    const auto& c = GetParam();
    Scene scene;
    const Snapshot before = snapshotOf(scene.folder.path());
    RunOptions options;
    if (c.unprivileged) options.prefix = asNobody;
    if (c.inSceneFolder) options.workingDirectory = scene.folder.path();
    // Left empty when the case has no image, so no eleventh or twelfth argument is passed.
    const auto image = c.image ? std::optional<std::string>(scene.resolve(*c.image)) : std::nullopt;

    const ProgramToRun program(c.unprivileged);
    const RunResult result = runProgram(program.path(),
                                        runArguments(c.mode, scene.resolve(c.source), scene.resolve(c.destination),
                                                     image, c.thumbprint, c.pin),
                                        options);

    const std::string expected = scene.resolve(c.message);
    EXPECT_EQ(result.exitStatus, c.exitStatus) << result.out;
    // Stops the test before substr, which would throw on a start past the end when the output is
    // shorter than the message.
    ASSERT_GE(result.out.size(), expected.size()) << result.out;
    EXPECT_EQ(result.out.substr(result.out.size() - expected.size()), expected) << result.out;
    // Counting "ERREUR" proves the run stopped at its first failing check instead of reporting
    // every fault.
    EXPECT_EQ(occurrences(result.out, "ERREUR"), 1u) << "only the first failing check speaks";
    // Even a run ended at the first check must last at least testPauseMs().
    EXPECT_GE(result.elapsedMs, testPauseMs());
    // The snapshot was taken before the run, so any created, removed or touched entry makes the
    // maps differ.
    EXPECT_EQ(snapshotOf(scene.folder.path()), before) << "a run stopped at a check changes no file";
}

// Far beyond the 255-byte name limit of common Linux file systems, so the system refuses the name
// itself.
const std::string longName(4000, 'n');
// A single folder name past that same limit.
const std::string longFolder(300, 'd');

INSTANTIATE_TEST_SUITE_P(
    Order, FileChecks,
    ::testing::Values(
        CheckCase{"emptySourceAndDestination", "1", "", "", std::nullopt, 3, expected::error0003},
        CheckCase{"emptyDestination", "1", "@/in.pdf", "", std::nullopt, 4, expected::error0004},
        CheckCase{"emptyImageBeforeEveryLaterCheck", "1", "@/in.doc", "@/missing/out.pdf", "", 5, expected::error0005},
        CheckCase{"sourceDoubleSuffix", "1", "@/in.pdf.bak", "@/out/new.pdf", std::nullopt, 6,
                  expected::error0006(".bak")},
        CheckCase{"sourceWithoutExtension", "1", "@/in", "@/out/new.pdf", std::nullopt, 6, expected::error0006("")},
        CheckCase{"sourceDotOnlyInFolder", "1", "@/folder.pdf/in", "@/out/new.pdf", std::nullopt, 6,
                  expected::error0006("")},
        CheckCase{"sourceEndsInBackslash", "1", "@/in.pdf\\", "@/out/new.pdf", std::nullopt, 6,
                  expected::error0006("")},
        CheckCase{"destinationExtensionBeforeImageExtension", "1", "@/in.pdf", "@/out/new.txt", "@/sig.png", 7,
                  expected::error0007(".txt")},
        CheckCase{"imagePng", "1", "@/missing.PDF", "@/out/new.pdf", "@/sig.png", 8, expected::error0008(".png")},
        CheckCase{"imageJpe", "1", "@/in.pdf", "@/out/new.pdf", "@/sig.jpe", 8, expected::error0008(".jpe")},
        CheckCase{"sourceMissingCapitalExtension", "1", "@/missing.PDF", "@/missing/new.pdf", std::nullopt, 9,
                  expected::error0009("@/missing.PDF")},
        CheckCase{"sourceMissingShownByteForByte", "1", "@/-mi ss'\"$(touch pwned)\n\xff.pdf", "@/out/new.pdf",
                  std::nullopt, 9, expected::error0009("@/-mi ss'\"$(touch pwned)\n\xff.pdf")},
        CheckCase{"sourceNameTooLongForTheSystem", "1", "@/" + longName + ".pdf", "@/out/new.pdf", std::nullopt, 9,
                  expected::error0009("@/" + longName + ".pdf")},
        CheckCase{"destinationBareName", "1", "@/in.pdf", "out.pdf", std::nullopt, 10, expected::error0010("")},
        CheckCase{"destinationUnderCurrentRoot", "1", "@/in.pdf", "\\out.pdf", std::nullopt, 10,
                  expected::error0010("")},
        CheckCase{"destinationFolderMissingKeepsItsSlash", "1", "@/in.pdf", "@/missing/new.pdf", "@/missing.jpg", 10,
                  expected::error0010("@/missing/")},
        CheckCase{"destinationFolderLosesTrailingBackslashes", "1", "@/in.pdf", "@/missing\\\\\\new.pdf",
                  std::nullopt, 10, expected::error0010("@/missing")},
        CheckCase{"destinationFolderPartTooLong", "1", "@/in.pdf", "@/" + longFolder + "/new.pdf", std::nullopt, 10,
                  expected::error0010("")},
        CheckCase{"sourceFolderNamedPdfIsPresent", "1", "@/folder.pdf", "@/out/new.pdf", "@/missing.JPEG", 11,
                  expected::error0011("@/missing.JPEG")},
        CheckCase{"destinationWithExtensionOnly", "1", "@/in.pdf", "@/out/.pdf", "@/" + longName + ".jpg", 11,
                  expected::error0011("@/" + longName + ".jpg")},
        CheckCase{"destinationIsAFolder", "1", "@/in.pdf", "@/dest.pdf", "@/sig.JpG", 12, expected::error0012("@/")},
        CheckCase{"destinationNameTooLongForTheSystem", "1", "@/in.pdf", "@/out/" + longName + ".pdf", std::nullopt,
                  12, expected::error0012("@/out/")},
        CheckCase{"destinationReadOnly", "1", "@/in.pdf", "@/out/locked.pdf", std::nullopt, 12,
                  expected::error0012("@/out/"), true},
        CheckCase{"folderRefusesNewFiles", "1", "@/in.pdf", "@/ro/new.pdf", std::nullopt, 12,
                  expected::error0012("@/ro/"), true},
        CheckCase{"readOnlySourceAsDestinationFailsTheProbeFirst", "1", "@/in.pdf", "@/in.pdf", std::nullopt, 12,
                  expected::error0012("@/"), true},
        CheckCase{"destinationDiffersOnlyInCase", "1", "@/in.pdf", "@/IN.pdf", std::nullopt, 13,
                  expected::error0013("@/IN.pdf")},
        CheckCase{"sameFileRelativeAndAbsolute", "1", "in.pdf", "@/in.pdf", std::nullopt, 13,
                  expected::error0013("@/in.pdf"), false, "ABCD", "1234", true},
        CheckCase{"sameFileThroughLinkedFolder", "1", "@/in.pdf", "@/self/in.pdf", std::nullopt, 13,
                  expected::error0013("@/self/in.pdf")},
        CheckCase{"sameFileByHardLink", "0", "@/in.pdf", "@/out/hard.pdf", std::nullopt, 13,
                  expected::error0013("@/out/hard.pdf"), false, "", ""},
        CheckCase{"mode0SourceMissingBeforeEmptyPin", "0", "@/missing.pdf", "@/out/new.pdf", std::nullopt, 9,
                  expected::error0009("@/missing.pdf"), false, "ABCD", ""},
        CheckCase{"mode0CredentialsAfterChecksKeepOldDestination", "0", "@/in.pdf", "@/out/old.pdf", std::nullopt, 14,
                  expected::error0014, false, "", ""},
        CheckCase{"mode0EmptyPin", "0", "@/in.pdf", "@/out/old.pdf", std::nullopt, 15,
                  expected::error0015, false, "ABCD", ""},
        CheckCase{"mode0PinInClearNotANumber", "0", "@/in.pdf", "@/out/new.pdf", std::nullopt, 16,
                  expected::error0016, false, "ABCD", "abcd"}),
    [](const auto& info) { return std::string(info.param.name); });

// A source or destination that is one of the work files would be deleted by the run's own
// clean-up: such a run is refused before anything is deleted.
INSTANTIATE_TEST_SUITE_P(
    WorkFileNames, FileChecks,
    ::testing::Values(
        CheckCase{"destinationIsInterPdf", "1", "@/in.pdf", "@/out/inter.pdf", std::nullopt, 13,
                  expected::error0013WorkFile("@/out/inter.pdf")},
        CheckCase{"destinationIsCleanPdf", "0", "@/in.pdf", "@/out/clean.pdf", std::nullopt, 13,
                  expected::error0013WorkFile("@/out/clean.pdf")},
        CheckCase{"missingDestinationNamedInter", "1", "@/in.pdf", "@/inter.pdf", std::nullopt, 13,
                  expected::error0013WorkFile("@/inter.pdf")},
        CheckCase{"sourceIsTheStaleInter", "1", "@/out/inter.pdf", "@/out/new.pdf", std::nullopt, 13,
                  expected::error0013WorkFile("@/out/inter.pdf")},
        CheckCase{"sourceLinksToTheStaleClean", "1", "@/cleanLink.pdf", "@/out/new.pdf", std::nullopt, 13,
                  expected::error0013WorkFile("@/cleanLink.pdf")}),
    [](const auto& info) { return std::string(info.param.name); });

// The copy's program is run with no image argument, and the expected message names
// signature_image.jpg joined directly to copy.path(), so that path is expected to end in a
// separator.
TEST(FileChecksDefaultImage, MissingDefaultImageShowsItsFullPath)
{
    ProgramFolderCopy copy(false, {"signature_image.jpg"});
    Scene scene;
    const RunResult result =
        runProgram(copy.program(), runArguments("1", scene.at("in.pdf"), scene.at("out/new.pdf"), std::nullopt));
    EXPECT_EQ(result.exitStatus, 11);
    const std::string message = expected::error0011(copy.path() + "signature_image.jpg");
    // Guards the substr below against output shorter than the message.
    ASSERT_GE(result.out.size(), message.size());
    EXPECT_EQ(result.out.substr(result.out.size() - message.size()), message);
}

// Runs that pass every check: whatever the later steps make of them, the source and every
// other file that existed stay as they were; the stale work files of the destination's
// folder and the old destination are gone (or the destination is the new one).
struct PassingCase {
    const char* name;
    std::string source, destination;
    // Runs as 'nobody' from a copied program folder.
    bool unprivileged = false;
};

void PrintTo(const PassingCase& c, std::ostream* os) { *os << c.name; }

class PassingRuns : public ::testing::TestWithParam<PassingCase> {};

TEST_P(PassingRuns, TouchOnlyTheDestinationAndItsWorkFiles)
{
    const auto& c = GetParam();
    Scene scene;
    const std::string sourceName = scene.resolve(c.source);
    const std::string destination = scene.resolve(c.destination);
    // Absolute paths stay as they are; relative ones are taken under the scene folder, which is
    // also the run's working folder.
    const auto inScene = [&](const std::string& path) { return path[0] == '/' ? path : scene.at(path); };
    // Names with '*' or '?' are never created, so no real file bears such a name; any other
    // missing source, like -in.pdf or the one with shell characters, is written first so the run
    // can get past the source check.
    if (sourceName.find_first_of("*?") == std::string::npos && !fileExists(inScene(sourceName))) {
        writeFile(inScene(sourceName), "%PDF-1.4 oddly named source");
    }
    // Taken after that creation, so the created source counts as existing and must stay unchanged.
    const Snapshot before = snapshotOf(scene.folder.path());
    RunOptions options;
    options.workingDirectory = scene.folder.path();
    if (c.unprivileged) options.prefix = asNobody;

    const ProgramToRun program(c.unprivileged);
    const RunResult result = runProgram(program.path(), runArguments("1", sourceName, destination, std::nullopt), options);

    // -1 is what the message below treats as an end by signal.
    EXPECT_NE(result.exitStatus, -1) << "the program ended by a signal";
    // Codes 3 to 16 are the check errors listed above; any code outside them means the run got
    // past every check, whatever later steps did.
    EXPECT_TRUE(result.exitStatus < 3 || result.exitStatus > 16) << result.out;
    EXPECT_FALSE(fileExists(scene.at("out/inter.pdf")));
    EXPECT_FALSE(fileExists(scene.at("out/clean.pdf")));
    const Snapshot after = snapshotOf(scene.folder.path());
    // Normalised to match snapshot keys: "./out/-new.pdf" becomes "out/-new.pdf".
    const std::string relativeDestination =
        fs::path(inScene(destination)).lexically_normal().lexically_relative(scene.folder.path()).string();
    for (const auto& [name, state] : before) {
        // The stale work files must go and the destination may be replaced, created or absent, so
        // only these three are exempt.
        if (name == "out/inter.pdf" || name == "out/clean.pdf" || name == relativeDestination) continue;
        const auto found = after.find(name);
        // ASSERT, since dereferencing found below needs the entry to exist.
        ASSERT_NE(found, after.end()) << name << " was removed";
        EXPECT_TRUE(found->second == state) << name << " was changed";
    }
    for (const auto& [name, state] : after) {
        EXPECT_TRUE(before.count(name) || name == relativeDestination) << name << " was created";
    }
    // Several names embed "touch pwned" in shell syntax; no such file may appear in the run's
    // working folder.
    EXPECT_FALSE(fileExists(scene.at("pwned")));
}

INSTANTIATE_TEST_SUITE_P(
    BadInput, PassingRuns,
    ::testing::Values(
        PassingCase{"oldDestinationReplaced", "@/in.pdf", "@/out/old.pdf"},
        PassingCase{"shellCharactersAndBadBytes", "@/-s rc 'q\"$(touch pwned)\n\xff.pdf",
                    "@/out/-d st 'q\"`touch pwned`\n\xfe.pdf"},
        PassingCase{"leadingDashRelativePaths", "-in.pdf", "./out/-new.pdf"},
        PassingCase{"wildcardSourceIsNotOpenedAsAPattern", "@/i?.pdf", "@/out/new.pdf"},
        PassingCase{"wildcardDestinationDeletesNoMatch", "@/in.pdf", "@/out/*.pdf"},
        PassingCase{"sourceIsAFolderNamedPdf", "@/folder.pdf", "@/out/new.pdf"},
        PassingCase{"sourceNamedInterInAnotherFolder", "@/inter.pdf", "@/out/new.pdf"},
        PassingCase{"writableFolderAsNobody", "@/in.pdf", "@/out/new.pdf", true}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
