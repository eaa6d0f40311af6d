#pragma once
#include <string>

#include "app/file_checks.h"

// "inter.pdf" and "clean.pdf" beside the destination: its drive and folder parts exactly as
// written, then the fixed name.
WorkFiles workFilePaths(const std::string& destinationPath);

// The source or destination path that is one of the work files, by its text (letter case
// aside) or as the same file; empty when neither is. Such a run would delete its source
// before reading it, or delete the destination it has just written.
std::string pathTakenByWorkFile(const std::string& sourcePath, const std::string& destinationPath,
                                const WorkFiles& workFiles);
