#pragma once
#include <string>

#include "app/run_parameters.h"
#include "platform/folder_lock.h"

// The run's two work files, in the destination's folder.
struct WorkFiles {
    std::string interPath;  // the stamped file of mode 0
    std::string cleanPath;  // the cleaning tool's output
};

// Path split and checks 0003 to 0013; the first failing check ends the run (RunEnd).
// Returns the lock on the folder where the destination and the work files lie, taken once
// that folder is known to exist and before the write probe touches anything in it: the run
// holds it to its end (see FolderLock).
FolderLock checkFiles(const RunParameters& parameters);

// Builds the work-file paths and deletes stale work files and the old destination, and
// what an earlier run killed while writing left unfinished in the locked folder.
WorkFiles prepareWorkFiles(const RunParameters& parameters, const FolderLock& folderLock);

// Deletes both work files at the end of a run that succeeded.
void removeWorkFiles(const WorkFiles& workFiles);
