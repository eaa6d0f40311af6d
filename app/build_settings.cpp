#include "app/build_settings.h"

// Compiled once per program variant, with the values of its build.
const int VERBOSE = TESSALOGRAPH_VERBOSE;
const int duration = TESSALOGRAPH_DURATION_MS;
