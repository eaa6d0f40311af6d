#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <poll.h>
#include <sys/inotify.h>
#include <thread>
#include <unistd.h>

#include "tests/support/pdf_inspection.h"
#include "tests/support/stamp_fixtures.h"
#include "tests/support/test_support.h"

using namespace testsupport;
namespace fs = std::filesystem;

// Runs ended by a signal: what they were writing is whole or absent, nothing unfinished
// stays, and the cleaning tool does not outlive them.

namespace {

std::vector<std::string> modeArguments(const std::string& mode, const std::string& source, const std::string& destination)
{
    return {mode, source, destination, "ABCD", "-1", "1234", "-1", "0", "motif", "lieu"};
}

// Names in the folder other than the expected ones.
std::vector<std::string> strayEntries(const std::string& folder, const std::vector<std::string>& expected)
{
    std::vector<std::string> stray;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (std::find(expected.begin(), expected.end(), name) == expected.end()) stray.push_back(name);
    }
    return stray;
}

// Reports the first write to any file of a folder, as it happens.
class FirstWrite {
public:
    explicit FirstWrite(const std::string& folder) : descriptor_(inotify_init1(IN_CLOEXEC))
    {
        inotify_add_watch(descriptor_, folder.c_str(), IN_MODIFY);
    }
    ~FirstWrite() { close(descriptor_); }
    bool wait()
    {
        pollfd ready{descriptor_, POLLIN, 0};
        return poll(&ready, 1, 120000) == 1;
    }

private:
    int descriptor_;
};

// Waits, polling, until the condition holds or two minutes have passed.
template <typename Condition>
bool eventually(Condition condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

struct KillCase {
    const char* name;
    std::string mode;
    int signal;
};

void PrintTo(const KillCase& c, std::ostream* os) { *os << c.name; }

class KilledWhileWriting : public ::testing::TestWithParam<KillCase> {};

// Mode 1 writes the destination, mode 0 the stamped work file: killed at the first write,
// an 8 MB document is still being written.
TEST_P(KilledWhileWriting, LeavesTheFileWholeOrAbsentAndNothingUnfinishedBehind)
{
    TempFolder folder;
    const std::string out = folder.file("out");
    fs::create_directory(out);
    const std::string source = folder.file("large.pdf");
    writeBallastedPdf(source, 8u << 20);
    const std::string destination = out + "/signed.pdf";
    const std::string written = GetParam().mode == "1" ? destination : out + "/inter.pdf";

    {
        FirstWrite firstWrite(out);
        BackgroundProgram run(programPath(), modeArguments(GetParam().mode, source, destination));
        ASSERT_TRUE(firstWrite.wait());
        kill(run.pid(), GetParam().signal);
        EXPECT_EQ(run.wait().signal, GetParam().signal) << "the run ends by the signal itself";
    }
    if (fileExists(written)) {
        EXPECT_EQ(qpdfCheckProblems(written), "") << "a file that is there is whole";
    }

    if (GetParam().signal == SIGKILL) {
        // Nothing could be done at the kill itself: the next run in the folder clears it up.
        const RunResult next = runProgram(programPath(), modeArguments("1", source, out + "/next.pdf"));
        EXPECT_EQ(next.exitStatus, 255) << next.out;  // warning 0001: no zone
        EXPECT_EQ(strayEntries(out, {"next.pdf"}), std::vector<std::string>());
    } else {
        EXPECT_EQ(strayEntries(out, {"signed.pdf", "inter.pdf"}), std::vector<std::string>());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, KilledWhileWriting,
                         ::testing::Values(KillCase{"simpleTerminated", "1", SIGTERM},
                                           KillCase{"simpleKilled", "1", SIGKILL},
                                           KillCase{"probativeInterrupted", "0", SIGINT},
                                           KillCase{"probativeKilled", "0", SIGKILL}),
                         [](const auto& info) { return std::string(info.param.name); });

class KilledWhileCleaning : public ::testing::TestWithParam<KillCase> {};

// A stand-in cleaning tool that tells its process number and then waits: the run is ended
// while it waits for the tool.
TEST_P(KilledWhileCleaning, TheCleaningToolEndsWithTheRunAndFreesTheFolder)
{
    ProgramFolderCopy program(false, {"mutool"});
    TempFolder folder;
    const std::string out = folder.file("out");
    fs::create_directory(out);
    const std::string source = folder.file("source.pdf");
    writePdf(source, 1);
    const std::string toolPid = folder.file("tool.pid");
    writeFile(program.path() + "mutool",
              "#!/bin/sh\necho $$ > '" + toolPid + ".part' && mv '" + toolPid + ".part' '" + toolPid + "'\nexec sleep 600\n");
    fs::permissions(program.path() + "mutool", fs::perms::owner_all);

    int tool = 0;
    {
        BackgroundProgram run(program.program(), modeArguments("0", source, out + "/signed.pdf"));
        ASSERT_TRUE(eventually([&] { return fileExists(toolPid); }));
        tool = std::stoi(readFile(toolPid));
        kill(run.pid(), GetParam().signal);
        EXPECT_EQ(run.wait().signal, GetParam().signal);
    }
    const bool toolEnded = eventually([&] { return processEnded(tool); });
    if (!toolEnded) kill(tool, SIGKILL);
    EXPECT_TRUE(toolEnded) << "the cleaning tool outlived the run";

    // The folder is free again: the next run into it does not wait.
    RunOptions bounded;
    bounded.prefix = {"timeout", "-s", "KILL", "120"};
    const RunResult next = runProgram(programPath(), modeArguments("1", source, out + "/next.pdf"), bounded);
    EXPECT_EQ(next.exitStatus, 255) << next.out;
}

INSTANTIATE_TEST_SUITE_P(Cases, KilledWhileCleaning,
                         ::testing::Values(KillCase{"terminated", "0", SIGTERM}, KillCase{"killed", "0", SIGKILL}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
