#pragma once
#include <string>

// Thrown once a step has printed its error and paused: the run ends with this exit code.
// It is not a failure: no guard of the run turns it into another error.
struct RunEnd {
    int exitCode;
};

// The error mechanism: prints the message, pauses `duration` milliseconds, ends the run.
[[noreturn]] void endRunWithError(int errorNumber, const std::string& message);
