#include "app/file_utilities.h"

int Existence(const char*) { return 0; }
bool smoothDeleteFile(std::string, int) { return false; }
bool smoothDeleteFile(std::string, int, const DeletionWaits&) { return false; }
