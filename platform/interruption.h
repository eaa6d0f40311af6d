#pragma once
// What a run interrupted by SIGTERM, SIGINT or SIGHUP must not leave behind: the file it
// is writing and the child it is waiting for. The handler removes the one, kills the other
// and then ends the process by the same signal, so that the caller sees how it ended.
#include <string>
#include <sys/types.h>

// Installs the handler for the three signals; a signal that the caller set to be ignored
// (nohup, a background job) stays ignored.
void installInterruptionCleanup();

// The file being written, removed by the handler until forgotten. One at a time; a path
// that the handler could not hold is not noted (no file of that length can be created).
void noteUnfinishedFile(const std::string& path);
void forgetUnfinishedFile();

// The child being waited for, killed by the handler until forgotten.
void noteRunningChild(pid_t pid);
void forgetRunningChild();
