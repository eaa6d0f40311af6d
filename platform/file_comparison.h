#pragma once
// Whether a file still holds what was read from it.
#include <string>
#include <vector>

// True when `path` is a regular file whose content is exactly `bytes`. Reads the file in small
// pieces, without blocking on anything that is not a regular file; any failure is false.
bool fileHoldsBytes(const std::string& path, const std::vector<unsigned char>& bytes);
