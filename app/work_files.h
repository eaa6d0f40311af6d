#pragma once
#include <string>

#include "app/run_parameters.h"
#include "platform/folder_lock.h"

// The run's two work files, in the destination's folder.
struct WorkFiles {
    std::string interPath;  // the stamped file of mode 0
    std::string cleanPath;  // the cleaning tool's output
};

// "inter.pdf" and "clean.pdf" beside the destination: its drive and folder parts exactly as
// written, then the fixed name.
WorkFiles workFilePaths(const std::string& destinationPath);

// The source or destination path that is one of the work files, by its exact text or as the
// same file; empty when neither is. Such a run would delete its source before reading it, or
// delete the destination it has just written.
std::string pathTakenByWorkFile(const std::string& sourcePath, const std::string& destinationPath,
                                const WorkFiles& workFiles);

// Builds the work-file paths and deletes stale work files and the old destination, and
// what an earlier run killed while writing left unfinished in the locked folder.
WorkFiles prepareWorkFiles(const RunParameters& parameters, const FolderLock& folderLock);

// Deletes both work files at the end of a run that succeeded.
void removeWorkFiles(const WorkFiles& workFiles);
