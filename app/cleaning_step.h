#pragma once
#include <string>

#include "app/work_files.h"
#include "app/image_stamping.h"
#include "platform/folder_lock.h"

// Mode 0: has mutool of programFolder rewrite interPath into cleanPath, waits for it and
// releases the stamping objects. The tool holds the run's folder lock as well: killed with
// the run, it keeps the folder from the next run until it has ended. Errors 0101 and 0053
// end the run (RunEnd).
void runCleaningStep(const std::string& programFolder, const WorkFiles& workFiles, const FolderLock& folderLock,
                     StampingObjects& stamping);
