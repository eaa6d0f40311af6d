#pragma once
#include "app/run_parameters.h"
#include "platform/folder_lock.h"

// Path split and checks 0003 to 0013; the first failing check ends the run (RunEnd).
// Returns the lock on the folder where the destination and the work files lie, taken once
// that folder is known to exist and before the write probe touches anything in it: the run
// holds it to its end (see FolderLock).
FolderLock checkFiles(const RunParameters& parameters);
