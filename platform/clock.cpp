/*
 * Measures elapsed milliseconds on the steady clock from a start point taken at static
 * initialisation, and sleeps the calling thread.
 */
#include "platform/clock.h"

#include <chrono>
#include <thread>

namespace {
const std::chrono::steady_clock::time_point processStart = std::chrono::steady_clock::now();
}

int32_t clockMilliseconds()
{
    const auto elapsed = std::chrono::steady_clock::now() - processStart;
    return static_cast<int32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

void sleepMilliseconds(int milliseconds)
{
    // A zero or negative duration returns at once.
    if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
