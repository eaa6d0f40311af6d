#pragma once
// A regular file opened for reading at any offset, without moving a file position.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

struct ReadOnlyFileError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class ReadOnlyFile {
public:
    // Opens a regular file. Anything else (a FIFO, a device, a folder) fails at once,
    // without blocking and without reading. Fails with ReadOnlyFileError.
    explicit ReadOnlyFile(const std::string& path);
    ~ReadOnlyFile();
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    // The size when it was opened.
    uint64_t size() const { return size_; }

    // Reads up to `length` bytes from `offset` into `into`; fewer only at the end of the
    // file. Fails with ReadOnlyFileError.
    size_t readAt(uint64_t offset, unsigned char* into, size_t length) const;

private:
    std::string path_;
    int descriptor_;
    uint64_t size_;
};
