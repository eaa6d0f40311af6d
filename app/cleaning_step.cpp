#include "app/cleaning_step.h"

#include <vector>

#include "app/build_settings.h"
#include "app/console.h"
#include "app/file_utilities.h"
#include "app/run_end.h"
#include "platform/child_process.h"

namespace {

const char* const toolName = "mutool";

// mutool reads a word that begins with a dash as options, even in the place of a file:
// a relative path such as "-p/inter.pdf" would be taken as a password and move the
// output elsewhere. "./" in front names the same file and keeps it a file name.
std::string asFileOperand(const std::string& path)
{
    if (!path.empty() && path[0] == '-') return "./" + path;
    return path;
}

// The stamp is released when the step ends, whichever way: once the tool has ended, or right
// after an error's message.
class StampReleasedAtEnd {
public:
    explicit StampReleasedAtEnd(StampingObjects& stamping) : stamping_(stamping) {}
    ~StampReleasedAtEnd() { releaseStampingObjects(stamping_); }
    StampReleasedAtEnd(const StampReleasedAtEnd&) = delete;
    StampReleasedAtEnd& operator=(const StampReleasedAtEnd&) = delete;

private:
    StampingObjects& stamping_;
};

} // namespace

void runCleaningStep(const std::string& programFolder, const WorkFiles& workFiles, const FolderLock& folderLock,
                     StampingObjects& stamping)
{
    const StampReleasedAtEnd release(stamping);

    // Only the tool beside the program is run, never one found on the search path.
    const std::string toolPath = programFolder + toolName;
    if (Existence(toolPath.c_str()) == 0) endRunWithError(errors::CleaningToolMissing);

    // The command line "tool" clean -ggg "inter" "clean", as an argument vector: each path
    // is one argument whatever it holds, and no shell ever reads it.
    const std::vector<std::string> commandLine = {toolPath, "clean", "-ggg", asFileOperand(workFiles.interPath),
                                                  asFileOperand(workFiles.cleanPath)};

    if (VERBOSE) emit(report::Cleaning);

    // The child shares the run's console: its lines show among the run's own.
    const ProcessStart child = startProcess(toolPath, commandLine, folderLock.descriptor());
    if (child.errorNumber != 0) endRunWithError(errors::CleaningNotStarted, child.errorNumber);

    // The tool's own status is not asked for: a failed cleaning shows when clean.pdf is read.
    waitForProcess(child.pid);
}
