#pragma once
// Whole-file reads and writes: a file is read in one piece and written in one piece.
#include <stdexcept>
#include <string>
#include <vector>

struct WholeFileError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The whole content of the file. Fails with WholeFileError when it cannot be opened or read.
std::vector<unsigned char> readWholeFile(const std::string& path);

// Writes the bytes to a new file beside `path` and renames it over `path`, so that `path`
// either holds all of them or is left as it was; the new file is removed on any failure.
// Fails with WholeFileError.
void writeWholeFile(const std::string& path, const std::vector<unsigned char>& bytes);
