/*
 * Runs the built program as a child process against a test token to check that runs whose
 * destinations share one folder do not interfere with each other. The SharedFolder fixture writes
 * settings naming the token's PKCS#11 module and creates the shared out folder. The first test
 * starts four runs at once, twice over, and checks each run's output line, page count and
 * signature, then that only the four destinations remain in the folder. The second test keeps a
 * LinkPlanter thread racing a run; it checks that the file it links to stays unchanged and that
 * the destination ends up a regular file.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <sched.h>
#include <thread>
#include <unistd.h>

#include "tests/support/expected_messages.h"
#include "tests/support/signature_checks.h"
#include "tests/support/stamp_fixtures.h"
#include "tests/support/test_support.h"
#include "tests/support/test_token.h"

using namespace testsupport;
namespace fs = std::filesystem;

// Runs whose destinations lie in one folder share its work files: they take turns, and
// nothing put into the folder meanwhile makes a run write anywhere else.

namespace {

// Filled grey rectangle 127.2 x 93.6 points at (216, 48); writeSource puts it on page 1 so each
// source has a zone to stamp.
const std::string greyBox = "0.85 g 216 48 127.2 93.6 re f\n";  // the zone, on page 1

int pageCount(const std::string& pdf)
{
    // Any nonzero qpdf exit gives -1, which never equals an expected count, so a missing or
    // unreadable destination fails the comparison instead of throwing from stoi.
    const RunResult shown = runProgram("qpdf", {"--show-npages", pdf});
    return shown.exitStatus == 0 ? std::stoi(shown.out) : -1;
}

std::vector<std::string> entriesOf(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    // Sorted so the listing can be compared with the expected names whatever order the directory
    // returns.
    std::sort(names.begin(), names.end());
    return names;
}

bool endsWith(const std::string& text, const std::string& end)
{
    // The size test comes first so the offset text.size() - end.size() cannot wrap below zero.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

class SharedFolder : public ::testing::Test {
protected:
    SharedFolder() : token(testToken())
    {
        // The run's settings file only names the token's module; every run finds it through
        // TESSALOGRAPH_CONFIG.
        writeTestSettings(work.file("tessalograph.ini"), "Pkcs11Module = " + token.softhsmModule + "\n");
        fs::create_directory(out);
    }

    // A source of `pages` pages whose first page holds the zone.
    std::string writeSource(const std::string& name, int pages)
    {
        // pages must be at least 1, since contents[0] is written; the other pages stay empty.
        std::vector<std::string> contents(static_cast<size_t>(pages));
        contents[0] = pageLabelContent(1) + greyBox;
        writePdf(work.file(name), contents);
        return work.file(name);
    }

    RunResult run(const std::string& mode, const std::string& source, const std::string& destination)
    {
        RunOptions options;
        options.env = {{"TESSALOGRAPH_CONFIG", work.file("tessalograph.ini")}};
        return runProgram(programPath(),
                          {mode, source, destination, token.rsaThumbprint, "-1", token.pin, "-1", "0", "motif", "lieu"},
                          options);
    }

    const TestToken& token;
    TempFolder work;
    const std::string out = work.file("out");
};

TEST_F(SharedFolder, RunsStartedTogetherTakeTurnsAndEachSignsItsOwnSource)
{
    struct Job {
        std::string mode;
        int pages;
        std::string source;
        std::string destination;
        RunResult result;
    };
    std::vector<Job> jobs = {{"0", 1, "", "", {}}, {"0", 5, "", "", {}}, {"1", 3, "", "", {}}, {"1", 2, "", "", {}}};
    std::vector<std::string> destinations;
    for (size_t i = 0; i < jobs.size(); ++i) {
        jobs[i].source = writeSource("source" + std::to_string(i) + ".pdf", jobs[i].pages);
        jobs[i].destination = out + "/signed" + std::to_string(i) + ".pdf";
        destinations.push_back("signed" + std::to_string(i) + ".pdf");
    }

    // The second round finds the first round's destinations already in place, so it also checks
    // that each run replaces an existing file.
    for (int round = 0; round < 2; ++round) {
        std::vector<std::thread> runs;
        // Each thread writes only its own job's result, and all threads are joined before any
        // result is read; jobs is not resized while they run, so the captured element references
        // stay valid.
        for (Job& job : jobs) runs.emplace_back([&] { job.result = run(job.mode, job.source, job.destination); });
        for (std::thread& started : runs) started.join();

        for (const Job& job : jobs) {
            SCOPED_TRACE("round " + std::to_string(round) + ", mode " + job.mode + ", " + job.destination);
            EXPECT_EQ(job.result.exitStatus, 0) << job.result.out;
            // A run that waited for the folder printed nothing of its own about it.
            const std::string resultLine = job.mode == "0" ? expected::signedWithCertificate(job.destination)
                                                           : expected::signedSimply(job.destination);
            EXPECT_TRUE(endsWith(job.result.out, resultLine)) << job.result.out;
            // The page counts 1, 5, 3 and 2 all differ, so a run that signed another job's source
            // or wrote into another job's destination shows a wrong count.
            EXPECT_EQ(pageCount(job.destination), job.pages) << "each destination is its own source's document";
            if (job.mode == "0") {
                EXPECT_EQ(signatureProblems(job.destination, token.nssDatabase), "");
            }
        }
        // destinations was filled in index order, which for signed0 to signed3 is also sorted
        // order, so it matches entriesOf directly.
        EXPECT_EQ(entriesOf(out), destinations) << "no work file and no unfinished file stays";
    }
}

// Keeps putting a link to `target` at each name while the name is missing, as someone with
// write access to the folder could, until the object goes.
class LinkPlanter {
public:
    // thread_ is declared last, so the thread starts only after names_, target_ and stop_ are
    // built.
    LinkPlanter(std::vector<std::string> names, std::string target)
        : names_(std::move(names)), target_(std::move(target)), thread_([this] { plant(); })
    {
    }
    ~LinkPlanter()
    {
        // Setting stop_ before the join ends the loop within one pass; the thread holds this, so
        // the object is never moved.
        stop_ = true;
        thread_.join();
    }

private:
    void plant()
    {
        while (!stop_) {
            // symlink fails while the name exists, so a link appears only in the moments the name
            // is missing; failures are not checked and the loop simply tries again.
            for (const std::string& name : names_) symlink(target_.c_str(), name.c_str());
            sched_yield();
        }
    }
    std::vector<std::string> names_;
    std::string target_;
    // Atomic because the destructor writes it on the test thread while plant reads it on the
    // planter thread.
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

struct PlantCase {
    const char* name;
    std::string mode;
    std::string plantedName;  // in the destination's folder
};

// Lets gtest print a case by its name.
void PrintTo(const PlantCase& c, std::ostream* os) { *os << c.name; }

class PlantedLinks : public SharedFolder, public ::testing::WithParamInterface<PlantCase> {};

TEST_P(PlantedLinks, AreReplacedByTheRunsOwnFileNeverWrittenThrough)
{
    const std::string source = writeSource("source.pdf", 2);
    const std::string destination = out + "/signed.pdf";
    const std::string elsewhere = work.file("elsewhere.txt");
    writeFile(elsewhere, "a file the run must not touch");

    RunResult result;
    {
        // The planter lives only for this block, so its thread has stopped before anything is
        // checked and no new link can appear afterwards.
        const LinkPlanter planter({out + "/" + GetParam().plantedName}, elsewhere);
        result = run(GetParam().mode, source, destination);
    }
    EXPECT_EQ(readFile(elsewhere), "a file the run must not touch");
    EXPECT_EQ(result.exitStatus, 0) << result.out;
    // symlink_status does not follow links, so a link left at the destination fails here even if
    // it points at a valid PDF.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(destination)));
    EXPECT_EQ(pageCount(destination), 2);
}

// simpleDestination plants the destination's own name in a mode-1 run; stampedWorkFile plants
// inter.pdf, the stamped work file's name in the destination's folder, in a mode-0 run.
INSTANTIATE_TEST_SUITE_P(Cases, PlantedLinks,
                         ::testing::Values(PlantCase{"simpleDestination", "1", "signed.pdf"},
                                           PlantCase{"stampedWorkFile", "0", "inter.pdf"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
