#include "platform/child_process.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/interruption.h"

extern char** environ;

namespace {

// Closes every descriptor from `first` to `last` (inclusive).
void closeDescriptors(int first, int last)
{
    if (first > last) return;
    if (syscall(SYS_close_range, static_cast<unsigned>(first), static_cast<unsigned>(last), 0u) == 0) return;
    rlimit limit;
    const int end = getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                        ? static_cast<int>(std::min<rlim_t>(limit.rlim_cur, INT_MAX))
                        : 65536;
    for (int descriptor = first; descriptor <= std::min(last, end - 1); ++descriptor) close(descriptor);
}

// Runs in the child between fork and exec: system calls only.
[[noreturn]] void becomeProgram(const char* path, char* const* argv, pid_t parent, int sharedDescriptor,
                                int reportDescriptor)
{
    // Dies with the run: a run killed outright must not leave the tool writing on.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);  // the run ended before the line above

    // Only the standard descriptors, the shared one and the report pipe (closed by the exec)
    // stay open.
    int kept[2] = {std::min(sharedDescriptor, reportDescriptor), std::max(sharedDescriptor, reportDescriptor)};
    int next = 3;
    for (int descriptor : kept) {
        if (descriptor < next) continue;
        closeDescriptors(next, descriptor - 1);
        next = descriptor + 1;
    }
    closeDescriptors(next, INT_MAX);
    if (sharedDescriptor >= 0) fcntl(sharedDescriptor, F_SETFD, 0);

    execve(path, argv, environ);
    const int error = errno;
    while (write(reportDescriptor, &error, sizeof error) < 0 && errno == EINTR) {
    }
    _exit(127);
}

} // namespace

ProcessStart startProcess(const std::string& path, const std::vector<std::string>& arguments, int sharedDescriptor)
{
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    // The child reports a failed exec through this pipe; a successful exec closes it.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) return {-1, errno};

    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        const int error = errno;
        close(report[0]);
        close(report[1]);
        return {-1, error};
    }
    if (pid == 0) {
        close(report[0]);
        becomeProgram(path.c_str(), argv.data(), parent, sharedDescriptor, report[1]);
    }
    noteRunningChild(pid);
    close(report[1]);

    int execError = 0;
    ssize_t n;
    while ((n = read(report[0], &execError, sizeof execError)) < 0 && errno == EINTR) {
    }
    close(report[0]);
    if (n == static_cast<ssize_t>(sizeof execError)) {
        waitForProcess(pid);
        return {-1, execError};
    }
    return {pid, 0};
}

void waitForProcess(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) == -1 && errno == EINTR) {
    }
    forgetRunningChild();
}
