#pragma once

// Fixed when the program is built (CMake: TESSALOGRAPH_VERBOSE, TESSALOGRAPH_DURATION_MS).
extern const int VERBOSE;   // non-zero: banner, progress, report and warning lines are printed
extern const int duration;  // length of every pause, in milliseconds
