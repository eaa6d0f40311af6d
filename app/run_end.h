#pragma once
#include <cstdint>

#include "app/console.h"
#include "app/messages.h"

// Thrown once a step has printed its error: the run ends with this exit code, after the
// pause when `pauses` is set. It is not a failure: no guard of the run turns it into another
// error. The driver makes the pause once the run has let go of its folder, so that a run
// waiting for that folder does not wait through it.
struct RunEnd {
    int32_t exitCode;
    bool pauses = true;
};

// The error mechanism, for every step: prints the error's message, its format filled with
// `values`, and ends the run with the error's code; the pause of `duration` milliseconds
// follows. Whatever the step holds is released as the run unwinds.
template <typename... Values>
[[noreturn]] void endRunWithError(const ErrorMessage& error, Values... values)
{
    emit(formatText(error.format, values...));
    throw RunEnd{static_cast<int32_t>(error.code)};
}
