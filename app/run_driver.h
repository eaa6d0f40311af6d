#pragma once
#include <string>
#include <vector>

// One signing run: args are the command-line words without the program's name.
// Returns the exit code: 0, -1, -2 or -3 on success, else the number of the error.
int runSigning(const std::vector<std::string>& args);
