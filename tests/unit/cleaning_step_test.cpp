#include <gtest/gtest.h>

#include <podofo/podofo.h>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "app/cleaning_step.h"
#include "app/run_end.h"
#include "platform/file_system.h"
#include "tests/support/expected_messages.h"
#include "tests/support/test_support.h"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

void writeExecutable(const std::string& path, const std::string& content, fs::perms permissions = fs::perms::owner_all)
{
    writeFile(path, content);
    fs::permissions(path, permissions);
}

// A one-page PDF of the test's own making.
void writeSmallPdf(const std::string& path)
{
    PoDoFo::PdfMemDocument document;
    document.CreatePage(PoDoFo::PdfPage::CreateStandardPageSize(PoDoFo::ePdfPageSize_A4));
    document.Write(path.c_str());
}

// Stamping objects as the stamping leaves them: all three alive.
void fillStamping(StampingObjects& stamping)
{
    stamping.document = std::make_unique<PoDoFo::PdfMemDocument>();
    stamping.painter = std::make_unique<PoDoFo::PdfPainter>();
    stamping.image = std::make_unique<PoDoFo::PdfImage>(stamping.document.get());
}

bool released(const StampingObjects& stamping)
{
    return !stamping.document && !stamping.painter && !stamping.image;
}

// The argument vector a child received, as NUL-separated words.
std::vector<std::string> splitRecord(const std::string& record)
{
    std::vector<std::string> words;
    size_t start = 0;
    for (size_t end; (end = record.find('\0', start)) != std::string::npos; start = end + 1) {
        words.push_back(record.substr(start, end - start));
    }
    return words;
}

struct StepOutcome {
    int exitCode = 0;  // 0: the step let the run go on
    std::string out;
    std::string err;
};

// Runs the step with the standard output and error captured (the child shares them).
StepOutcome runStep(const std::string& programFolder, const WorkFiles& workFiles, StampingObjects& stamping)
{
    StepOutcome outcome;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const FolderLock folderLock(folderOfFile(workFiles.interPath));
    try {
        runCleaningStep(programFolder, workFiles, folderLock, stamping);
    } catch (const RunEnd& end) {
        outcome.exitCode = end.exitCode;
    }
    outcome.err = testing::internal::GetCapturedStderr();
    outcome.out = testing::internal::GetCapturedStdout();
    return outcome;
}

class CleaningStep : public ::testing::Test {
protected:
    TempFolder root;
    std::string programFolder = root.path() + "/programme/";
    WorkFiles workFiles{root.path() + "/sortie/inter.pdf", root.path() + "/sortie/clean.pdf"};
    StampingObjects stamping;

    void SetUp() override
    {
        fs::create_directories(programFolder);
        fs::create_directories(root.path() + "/sortie");
        fillStamping(stamping);
    }

    std::string toolPath() const { return programFolder + "mutool"; }

    StepOutcome runStep() { return ::runStep(programFolder, workFiles, stamping); }
};

// What lies at programFolder + "mutool", and how the step ends.
struct ToolCase {
    const char* name;
    std::function<void(const std::string& toolPath)> place;
    int exitCode;
    std::string out;
};

void PrintTo(const ToolCase& c, std::ostream* os) { *os << c.name; }

class ToolFaults : public CleaningStep, public ::testing::WithParamInterface<ToolCase> {};

TEST_P(ToolFaults, EndTheRunWithTheMessageAfterReleasingTheStamp)
{
    GetParam().place(toolPath());
    writeSmallPdf(workFiles.interPath);
    const StepOutcome outcome = runStep();
    EXPECT_EQ(outcome.exitCode, GetParam().exitCode);
    EXPECT_EQ(outcome.out, GetParam().out);
    EXPECT_TRUE(released(stamping));
    EXPECT_TRUE(fileExists(workFiles.interPath)) << "the stamped file stays";
    EXPECT_FALSE(fileExists(workFiles.cleanPath));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ToolFaults,
    ::testing::Values(
        ToolCase{"missing", [](const std::string&) {}, 101, expected::error0101},
        ToolCase{"danglingLink", [](const std::string& tool) { fs::create_symlink("/nonexistent/mutool", tool); },
                 101, expected::error0101},
        ToolCase{"folder", [](const std::string& tool) { fs::create_directory(tool); }, 53,
                 expected::cleaningProgress + expected::error0053(EACCES)},
        ToolCase{"notExecutable",
                 [](const std::string& tool) {
                     writeExecutable(tool, "#!/bin/sh\nexit 0\n", fs::perms::owner_read | fs::perms::owner_write);
                 },
                 53, expected::cleaningProgress + expected::error0053(EACCES)},
        ToolCase{"noProgramFormat", [](const std::string& tool) { writeExecutable(tool, "pas un programme\n"); }, 53,
                 expected::cleaningProgress + expected::error0053(ENOEXEC)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CleaningStep, ToolThatFailsAndWritesNothingLetsTheRunGoOn)
{
    writeExecutable(toolPath(), "#!/bin/sh\nexit 3\n");
    writeSmallPdf(workFiles.interPath);
    const StepOutcome outcome = runStep();
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.out, expected::cleaningProgress);
    EXPECT_TRUE(released(stamping));
    EXPECT_FALSE(fileExists(workFiles.cleanPath));
}

TEST_F(CleaningStep, ToolOutputGoesToTheRunsOwnOutputAndErrorAfterTheProgressLine)
{
    writeExecutable(toolPath(), "#!/bin/sh\necho 'sortie outil'\necho 'erreur outil' >&2\n");
    const StepOutcome outcome = runStep();
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.out, expected::cleaningProgress + "sortie outil\n");
    EXPECT_EQ(outcome.err, "erreur outil\n");
}

TEST_F(CleaningStep, WaitsForTheToolToEnd)
{
    writeExecutable(toolPath(), "#!/bin/sh\nsleep 0.3\necho fini > '" + root.file("fin") + "'\n");
    runStep();
    EXPECT_EQ(readFile(root.file("fin")), "fini\n");
}

// Besides the standard descriptors the tool holds only the folder's lock.
TEST_F(CleaningStep, ToolGetsNoOtherOpenFileOfTheRun)
{
    const std::string heldFile = root.file("tenu-par-le-programme");
    writeFile(heldFile, "x");
    const int held = ::open(heldFile.c_str(), O_RDONLY);  // inheritable, as a library's file may be
    ASSERT_GE(held, 0);
    writeExecutable(toolPath(), "#!/bin/sh\nls -l /proc/$$/fd > '" + root.file("descripteurs") + "'\n");
    runStep();
    ::close(held);
    const std::string descriptors = readFile(root.file("descripteurs"));
    EXPECT_NE(descriptors, "");
    EXPECT_EQ(descriptors.find("tenu-par-le-programme"), std::string::npos) << descriptors;
    EXPECT_NE(descriptors.find(" -> " + root.path() + "/sortie\n"), std::string::npos) << descriptors;
}

// Paths that a shell or a re-read command line would take apart. Each must reach the tool
// as one argument, and the tool must be the one of the program folder, with five arguments.
bool holdsFileNamed(const std::string& folder, const std::string& name)
{
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.path().filename() == name) return true;
    }
    return false;
}

struct PathCase {
    const char* name;
    std::string programSubfolder;
    std::string destinationSubfolder;
};

void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

class HostilePaths : public ::testing::TestWithParam<PathCase> {};

TEST_P(HostilePaths, ReachTheToolAsSingleArgumentsAndRunNothingElse)
{
    TempFolder root;
    TempFolder recordFolder;
    const std::string programFolder = root.path() + "/" + GetParam().programSubfolder + "/";
    const std::string destination = root.path() + "/" + GetParam().destinationSubfolder + "/";
    fs::create_directories(programFolder);
    fs::create_directories(destination);
    const std::string record = recordFolder.file("arguments");
    writeExecutable(programFolder + "mutool",
                    "#!/bin/sh\n{ printf '%s\\0' \"$0\"; for a in \"$@\"; do printf '%s\\0' \"$a\"; done; } > '" +
                        record + "'\n");

    const WorkFiles workFiles{destination + "inter.pdf", destination + "clean.pdf"};
    StampingObjects stamping;
    ASSERT_EQ(runStep(programFolder, workFiles, stamping).exitCode, 0);

    const std::vector<std::string> expected = {programFolder + "mutool", "clean", "-ggg", workFiles.interPath,
                                               workFiles.cleanPath};
    EXPECT_EQ(splitRecord(readFile(record)), expected);
    EXPECT_FALSE(holdsFileNamed(root.path(), "injecte")) << "no word of a path was run";
    EXPECT_FALSE(fileExists("injecte"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostilePaths,
    ::testing::Values(PathCase{"blanks", "dossier du programme", "dossier de sortie"},
                      PathCase{"doubleQuotes", "prog\" clean -d \"x", "sortie\" \"autre"},
                      PathCase{"commandSubstitution", "prog$(touch injecte)", "sortie`touch injecte`"},
                      PathCase{"separators", "prog;touch injecte", "sortie&&touch injecte|cat"},
                      PathCase{"singleQuoteAndNewline", "l'outil", "sortie\nligne"},
                      PathCase{"dashLedFolders", "-p", "-o"}),
    [](const auto& info) { return std::string(info.param.name); });

// Keeps the test's working folder and gives it back.
struct WorkingFolder {
    explicit WorkingFolder(const std::string& path) : previous(fs::current_path()) { fs::current_path(path); }
    ~WorkingFolder() { fs::current_path(previous); }
    fs::path previous;
};

// A relative path that begins with a dash would read as options to mutool ("-p" takes the
// next word as a password): it still names the file.
TEST(CleaningStepRelativePaths, DashLedWorkFilesStayFileNames)
{
    TempFolder root;
    TempFolder recordFolder;
    const std::string programFolder = root.path() + "/programme/";
    fs::create_directories(programFolder);
    fs::create_directories(root.file("-p"));
    const std::string record = recordFolder.file("arguments");
    writeExecutable(programFolder + "mutool",
                    "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > '" + record + "'\n");

    const WorkingFolder inRoot(root.path());
    StampingObjects stamping;
    ASSERT_EQ(runStep(programFolder, WorkFiles{"-p/inter.pdf", "-p/clean.pdf"}, stamping).exitCode, 0);

    const std::vector<std::string> expected = {"clean", "-ggg", "./-p/inter.pdf", "./-p/clean.pdf"};
    EXPECT_EQ(splitRecord(readFile(record)), expected);
}

bool qpdfAccepts(const std::string& path)
{
    return runProgram("/usr/bin/qpdf", {"--check", path}).exitStatus == 0;
}

TEST(CleaningStepWithMutool, RewritesTheStampedFileIntoACompletePdf)
{
    TempFolder root;
    const std::string programFolder = root.path() + "/programme avec blancs/";
    const std::string destination = root.path() + "/sortie \"entre\" $(guillemets)/";
    fs::create_directories(programFolder);
    fs::create_directories(destination);
    fs::create_symlink("/usr/bin/mutool", programFolder + "mutool");
    const WorkFiles workFiles{destination + "inter.pdf", destination + "clean.pdf"};
    writeSmallPdf(workFiles.interPath);

    StampingObjects stamping;
    fillStamping(stamping);
    const StepOutcome outcome = runStep(programFolder, workFiles, stamping);
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.out, expected::cleaningProgress);

    EXPECT_TRUE(released(stamping));
    ASSERT_TRUE(fileExists(workFiles.cleanPath));
    EXPECT_TRUE(qpdfAccepts(workFiles.cleanPath));
    EXPECT_TRUE(fileExists(workFiles.interPath));
}

TEST(CleaningStepWithMutool, CleansADashLedRelativeWorkFile)
{
    TempFolder root;
    const std::string programFolder = root.path() + "/programme/";
    fs::create_directories(programFolder);
    fs::create_directories(root.file("-p"));
    fs::create_symlink("/usr/bin/mutool", programFolder + "mutool");
    writeSmallPdf(root.file("-p/inter.pdf"));

    const WorkingFolder inRoot(root.path());
    StampingObjects stamping;
    ASSERT_EQ(runStep(programFolder, WorkFiles{"-p/inter.pdf", "-p/clean.pdf"}, stamping).exitCode, 0);

    EXPECT_TRUE(qpdfAccepts(root.file("-p/clean.pdf")));
    EXPECT_FALSE(fileExists(root.file("out.pdf"))) << "the tool's default output name";
}

} // namespace
