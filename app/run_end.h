#pragma once
#include <string>

// Thrown once a step has printed its error: the run ends with this exit code, after the
// pause when `pauses` is set. It is not a failure: no guard of the run turns it into another
// error. The driver makes the pause once the run has let go of its folder, so that a run
// waiting for that folder does not wait through it.
struct RunEnd {
    int exitCode;
    bool pauses = true;
};

// The error mechanism: prints the message and ends the run; the pause of `duration`
// milliseconds follows.
[[noreturn]] void endRunWithError(int errorNumber, const std::string& message);
