#include "platform/interruption.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace {

// Read by the signal handler: the only state of the run that is not the driver's own.
char unfinishedFile[PATH_MAX];
volatile sig_atomic_t unfinishedFileNoted = 0;
volatile sig_atomic_t runningChild = 0;

const int handledSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Async-signal-safe calls only.
void onInterruption(int signalNumber)
{
    const int savedError = errno;
    if (runningChild > 0) kill(static_cast<pid_t>(runningChild), SIGKILL);
    if (unfinishedFileNoted) unlink(unfinishedFile);
    // The handler was reset to the default on entry and the signal is not blocked: raising
    // it again ends the process as if it had never been caught.
    raise(signalNumber);
    errno = savedError;
}

} // namespace

void installInterruptionCleanup()
{
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = onInterruption;
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    for (int other : handledSignals) sigaddset(&action.sa_mask, other);

    for (int signalNumber : handledSignals) {
        struct sigaction current;
        if (sigaction(signalNumber, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) continue;
        // The signal itself must stay deliverable inside the handler for the raise.
        struct sigaction own = action;
        sigdelset(&own.sa_mask, signalNumber);
        sigaction(signalNumber, &own, nullptr);
    }
}

void noteUnfinishedFile(const std::string& path)
{
    unfinishedFileNoted = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (path.size() >= sizeof unfinishedFile) return;
    std::memcpy(unfinishedFile, path.c_str(), path.size() + 1);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    unfinishedFileNoted = 1;
}

void forgetUnfinishedFile()
{
    unfinishedFileNoted = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
}

void noteRunningChild(pid_t pid)
{
    runningChild = pid;
    std::atomic_signal_fence(std::memory_order_seq_cst);
}

void forgetRunningChild()
{
    runningChild = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
}
