/*
 * Opens a file once, keeps its size when fstat shows a regular file, and serves reads by pread,
 * which carries its own offset, so no file position ever moves.
 */
#include "platform/read_only_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string readFailure(const std::string& path, const std::string& reason)
{
    return "lecture impossible du fichier " + path + " (" + reason + ")";
}

} // namespace

ReadOnlyFile::ReadOnlyFile(const std::string& path) : path_(path)
{
    // O_NONBLOCK: a FIFO without a writer must not hold the run; it is refused below anyway.
    descriptor_ = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor_ < 0) throw ReadOnlyFileError(readFailure(path, std::strerror(errno)));
    struct stat status;
    // A throwing constructor gets no destructor call, so the descriptor is closed here by hand.
    if (fstat(descriptor_, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(descriptor_);
        throw ReadOnlyFileError(readFailure(path, "ce n'est pas un fichier ordinaire"));
    }
    size_ = static_cast<uint64_t>(status.st_size);
}

ReadOnlyFile::~ReadOnlyFile() { close(descriptor_); }

size_t ReadOnlyFile::readAt(uint64_t offset, unsigned char* into, size_t length) const
{
    size_t filled = 0;
    // pread may return fewer bytes than asked: the loop resumes after them, retries a call cut
    // short by a signal, and stops on zero, the end of the file.
    while (filled < length) {
        const ssize_t n = pread(descriptor_, into + filled, length - filled, static_cast<off_t>(offset + filled));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw ReadOnlyFileError(readFailure(path_, std::strerror(errno)));
        if (n == 0) break;
        filled += static_cast<size_t>(n);
    }
    return filled;
}
