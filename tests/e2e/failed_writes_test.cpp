#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/expected_messages.h"
#include "tests/support/stamp_fixtures.h"
#include "tests/support/test_support.h"

using namespace testsupport;
namespace fs = std::filesystem;

// A stamped document that does not fit where it is written: error 0052 naming the file, and
// nothing of it left, neither a cut file nor an unfinished one.

namespace {

enum class Limit {
    FullFileSystem,  // a 16 KB tmpfs
    FileSizeLimit,   // RLIMIT_FSIZE of 16 KB with SIGXFSZ ignored: write() fails with EFBIG
};

struct WriteCase {
    const char* name;
    Limit limit;
    std::string mode;
};

void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

class WriteThatDoesNotFit : public ::testing::TestWithParam<WriteCase> {
protected:
    void SetUp() override
    {
        out = folder.file("out");
        fs::create_directory(out);
        if (GetParam().limit == Limit::FullFileSystem) {
            // Needs root with the right to mount, which a container may not grant; the
            // file-size limit makes the same write fail anywhere.
            mounted = runProgram("mount", {"-t", "tmpfs", "-o", "size=16k", "tessalograph-test", out}).exitStatus == 0;
            if (!mounted) GTEST_SKIP() << "no tmpfs can be mounted here";
        }
    }
    void TearDown() override
    {
        if (mounted) runProgram("umount", {out});
    }

    TempFolder folder;
    std::string out;
    bool mounted = false;
};

TEST_P(WriteThatDoesNotFit, EndsWithError0052AndLeavesNothing)
{
    const std::string source = folder.file("source.pdf");
    writeBallastedPdf(source, 200000);
    const std::string destination = out + "/signed.pdf";

    RunOptions options;
    if (GetParam().limit == Limit::FileSizeLimit) {
        // An ignored signal stays ignored through exec.
        options.prefix = {"sh", "-c", "trap '' XFSZ; exec \"$0\" \"$@\"", "prlimit", "--fsize=16384"};
    }
    const RunResult run = runProgram(programPath(), {GetParam().mode, source, destination, "ABCD", "-1", "1234", "-1",
                                                     "0", "motif", "lieu"},
                                     options);

    const std::string written = GetParam().mode == "1" ? destination : out + "/inter.pdf";
    EXPECT_EQ(run.exitStatus, 52) << run.out;
    const std::string message = expected::error0052(written);
    EXPECT_EQ(run.out.substr(run.out.size() - std::min(run.out.size(), message.size())), message) << run.out;
    EXPECT_TRUE(fs::is_empty(out)) << "no cut file, no unfinished file";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WriteThatDoesNotFit,
    ::testing::Values(WriteCase{"simpleOnFullFileSystem", Limit::FullFileSystem, "1"},
                      WriteCase{"probativeOnFullFileSystem", Limit::FullFileSystem, "0"},
                      WriteCase{"simpleOverFileSizeLimit", Limit::FileSizeLimit, "1"},
                      WriteCase{"probativeOverFileSizeLimit", Limit::FileSizeLimit, "0"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
