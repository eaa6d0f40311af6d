#pragma once
#include <string>

#include "app/run_parameters.h"

// The run's two work files, in the destination's folder.
struct WorkFiles {
    std::string interPath;  // the stamped file of mode 0
    std::string cleanPath;  // the cleaning tool's output
};

// Path split and checks 0003 to 0013; the first failing check ends the run (RunEnd).
void checkFiles(const RunParameters& parameters);

// Builds the work-file paths and deletes stale work files and the old destination.
WorkFiles prepareWorkFiles(const RunParameters& parameters);

// Deletes both work files at the end of a run that succeeded.
void removeWorkFiles(const WorkFiles& workFiles);
