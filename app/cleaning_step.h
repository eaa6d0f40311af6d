#pragma once
#include <string>

#include "app/file_checks.h"
#include "app/image_stamping.h"

// Mode 0: has mutool of programFolder rewrite interPath into cleanPath, waits for it and
// releases the stamping objects. Errors 0101 and 0053 end the run (RunEnd).
void runCleaningStep(const std::string& programFolder, const WorkFiles& workFiles, StampingObjects& stamping);
