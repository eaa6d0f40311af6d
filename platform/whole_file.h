#pragma once
// Files read only when they are regular files, and files written completely or not at all.
#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

struct WholeFileError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A file open for reading, kept only when it is a regular file: it is opened without
// blocking, so that a FIFO, a device or a folder fails at once, before anything is read.
// Fails with WholeFileError.
class RegularFile {
public:
    explicit RegularFile(const std::string& path);
    ~RegularFile();
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;

    int descriptor() const { return descriptor_; }
    // The size when it was opened.
    std::size_t size() const { return size_; }
    // Reads up to `length` bytes from `offset` into `into`, without moving a file position;
    // fewer only at the end of the file. Fails with WholeFileError.
    std::size_t readAt(std::size_t offset, unsigned char* into, std::size_t length) const;
    // A name that opens this very file again, whatever lies at the original path by then.
    std::string reopeningPath() const;

private:
    std::string path_;
    int descriptor_;
    std::size_t size_ = 0;
};

// The whole content of a regular file, in a buffer of its size with room for spareCapacity
// more bytes, which the caller may then append without a second buffer of the file's size.
// Fails with WholeFileError.
std::vector<unsigned char> readWholeFile(const std::string& path, std::size_t spareCapacity = 0);

// A new file that takes the place of `path` only once it is complete. It is created beside
// `path` under a name of its own (exclusively, never through a link), written through a
// buffer with every write checked, and on complete() synced, closed and renamed over `path`:
// a link lying at `path` is replaced, never followed. Until then `path` is left as it was.
// The unfinished file is removed when the object goes without complete(), and by an
// interruption of the run (SIGTERM, SIGINT, SIGHUP); one that a SIGKILL left behind is
// removed by removeUnfinishedReplacements. Fails with WholeFileError naming `path`.
class FileReplacement {
public:
    explicit FileReplacement(const std::string& path);
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    void write(const void* data, std::size_t size);
    // Moves the write position to `offset`, within what was written so far.
    void seek(std::size_t offset);
    void complete();

private:
    void flush();
    [[noreturn]] void fail(int error);

    std::string path_;
    std::string unfinishedPath_;
    int descriptor_ = -1;
    std::vector<char> buffer_;
};

// Writes the bytes as a FileReplacement of `path`.
void writeWholeFile(const std::string& path, const std::vector<unsigned char>& bytes);

// Removes the unfinished files of FileReplacement in `folder` (a folder path, "./" for the
// current one). Only for a folder in which no run writes meanwhile (see FolderLock).
void removeUnfinishedReplacements(const std::string& folder);
