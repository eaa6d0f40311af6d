#pragma once
#include <cstdint>

// Wall-clock milliseconds since the process started (a monotonic clock, not CPU time).
int32_t clockMilliseconds();

// Suspends the calling thread for the given number of milliseconds.
void sleepMilliseconds(int milliseconds);
