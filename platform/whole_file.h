#pragma once
// Whole-file reads and writes: a file is read in one piece and written in one piece.
#include <stdexcept>
#include <string>
#include <vector>

struct WholeFileError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The whole content of a regular file, in a buffer of its size with room for spareCapacity
// more bytes, which the caller may then append without a second buffer of the file's size.
// Anything else (a FIFO, a device, a folder) fails at once, without blocking and without
// reading. Fails with WholeFileError.
std::vector<unsigned char> readWholeFile(const std::string& path, size_t spareCapacity = 0);

// Writes the bytes to a new file beside `path` and renames it over `path`, so that `path`
// either holds all of them or is left as it was; the new file is removed on any failure.
// Fails with WholeFileError.
void writeWholeFile(const std::string& path, const std::vector<unsigned char>& bytes);
