#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sys/stat.h>

#include "tests/support/expected_messages.h"
#include "tests/support/stamp_fixtures.h"
#include "tests/support/test_support.h"

using namespace testsupport;
namespace fs = std::filesystem;

// Inputs that are not regular files (a FIFO without a writer, a link to an endless device)
// are never read: each is an unreadable file at the step that reads it, and no run blocks.

namespace {

struct Inputs {
    std::string source;
    std::string image;
    std::string settings;  // TESSALOGRAPH_CONFIG
};

struct SpecialCase {
    const char* name;
    std::function<void(Inputs&, const TempFolder&)> arrange;
    int exitStatus;
    std::string messageStart;  // where the run's last message begins; empty for a run that succeeds
};

void PrintTo(const SpecialCase& c, std::ostream* os) { *os << c.name; }

std::string fifoAt(const TempFolder& folder, const std::string& name)
{
    const std::string path = folder.file(name);
    if (mkfifo(path.c_str(), 0600) != 0) ADD_FAILURE() << "mkfifo " << path;
    return path;
}

class SpecialInputs : public ::testing::TestWithParam<SpecialCase> {};

TEST_P(SpecialInputs, AreUnreadableFilesAndNeverBlock)
{
    TempFolder folder;
    Inputs inputs{folder.file("source.pdf"), folder.file("image.jpg"), folder.file("tessalograph.ini")};
    writePdf(inputs.source, 1);
    copyFile(programFolder() + "signature_image.jpg", inputs.image);
    writeTestSettings(inputs.settings);
    GetParam().arrange(inputs, folder);

    RunOptions options;
    options.env = {{"TESSALOGRAPH_CONFIG", inputs.settings}};
    options.prefix = {"timeout", "-s", "KILL", "120"};  // a run that blocks fails here, not at the suite's limit
    const std::string destination = folder.file("signed.pdf");
    const RunResult run =
        runProgram(programPath(), {"1", inputs.source, destination, "", "-1", "", "-1", "0", "", "", "", inputs.image},
                   options);

    EXPECT_EQ(run.exitStatus, GetParam().exitStatus) << run.out;
    if (GetParam().messageStart.empty()) {
        EXPECT_TRUE(fileExists(destination));
    } else {
        EXPECT_NE(run.out.find(GetParam().messageStart), std::string::npos) << run.out;
        EXPECT_FALSE(fileExists(destination));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SpecialInputs,
    ::testing::Values(
        SpecialCase{"imageFifo", [](Inputs& in, const TempFolder& f) { in.image = fifoAt(f, "fifo.jpg"); }, 50,
                    expected::error0050Start},
        SpecialCase{"imageLinkToEndlessDevice",
                    [](Inputs& in, const TempFolder& f) {
                        in.image = f.file("zero.jpg");
                        fs::create_symlink("/dev/zero", in.image);
                    },
                    50, expected::error0050Start},
        SpecialCase{"sourceFifo", [](Inputs& in, const TempFolder& f) { in.source = fifoAt(f, "fifo.pdf"); }, 99,
                    expected::error0099Start},
        // Settings that cannot be read are absent; a simple signature needs none of them.
        SpecialCase{"settingsFifo", [](Inputs& in, const TempFolder& f) { in.settings = fifoAt(f, "fifo.ini"); }, 255, ""},
        SpecialCase{"settingsEndlessDevice", [](Inputs& in, const TempFolder&) { in.settings = "/dev/zero"; }, 255, ""}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
