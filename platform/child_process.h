#pragma once
#include <string>
#include <sys/types.h>
#include <vector>

// A started child process, or the error number that kept it from starting.
struct ProcessStart {
    pid_t pid = -1;       // valid when errorNumber is 0
    int errorNumber = 0;  // errno-style value of a failed start
};

// Starts the program at `path` (taken as given: no search path, no shell) with exactly
// `arguments` as its argument vector, the run's environment and its standard input,
// output and error. No other open descriptor reaches the child but `sharedDescriptor`
// (none when -1), which the child then holds until it ends. The child is killed when the
// run's process ends before it, however it ends, and by an interruption until
// waitForProcess. A program that cannot be executed (missing, a folder, not executable) is
// reported here, not by the child.
ProcessStart startProcess(const std::string& path, const std::vector<std::string>& arguments,
                          int sharedDescriptor = -1);

// Waits, without a time limit, until the child has ended; its status is not kept.
void waitForProcess(pid_t pid);
