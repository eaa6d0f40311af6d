#include "platform/whole_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string describe(const std::string& what, const std::string& path, int error)
{
    return what + " " + path + " (" + std::strerror(error) + ")";
}

// Opens a new, uniquely named file in the folder of `path`; permissions follow the umask
// as for any file the program creates.
int createSiblingFile(const std::string& path, std::string& siblingPath)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        siblingPath = path + "." + std::to_string(getpid()) + "-" + std::to_string(attempt) + ".tmp";
        const int fd = open(siblingPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

bool writeAll(int fd, const std::vector<unsigned char>& bytes)
{
    size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) {
            errno = EIO;
            return false;
        }
        written += static_cast<size_t>(n);
    }
    return true;
}

} // namespace

std::vector<unsigned char> readWholeFile(const std::string& path, size_t spareCapacity)
{
    // O_NONBLOCK: a FIFO without a writer must not hold the run; it is refused below anyway.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) throw WholeFileError(describe("lecture impossible du fichier", path, errno));
    struct stat status;
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(fd);
        throw WholeFileError("lecture impossible du fichier " + path + " (ce n'est pas un fichier ordinaire)");
    }
    // One buffer of the file's size, filled in place. A file that grows meanwhile is read to
    // its end; one that shrinks keeps what it still had.
    std::vector<unsigned char> content;
    content.reserve(static_cast<size_t>(status.st_size) + spareCapacity);
    content.resize(static_cast<size_t>(status.st_size));
    size_t filled = 0;
    unsigned char beyond[65536];
    for (;;) {
        const bool inPlace = filled < content.size();
        unsigned char* into = inPlace ? content.data() + filled : beyond;
        const size_t room = inPlace ? content.size() - filled : sizeof beyond;
        const ssize_t n = read(fd, into, room);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int error = errno;
            close(fd);
            throw WholeFileError(describe("lecture impossible du fichier", path, error));
        }
        if (n == 0) break;
        if (!inPlace) content.insert(content.end(), beyond, beyond + n);
        filled += static_cast<size_t>(n);
    }
    close(fd);
    content.resize(filled);
    return content;
}

void writeWholeFile(const std::string& path, const std::vector<unsigned char>& bytes)
{
    std::string siblingPath;
    const int fd = createSiblingFile(path, siblingPath);
    if (fd < 0) throw WholeFileError(describe("ecriture impossible du fichier", path, errno));
    int error = 0;
    if (!writeAll(fd, bytes) || fsync(fd) != 0) error = errno;
    if (close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && rename(siblingPath.c_str(), path.c_str()) != 0) error = errno;
    if (error != 0) {
        unlink(siblingPath.c_str());
        throw WholeFileError(describe("ecriture impossible du fichier", path, error));
    }
}
