/*
 * Opens the file without blocking, rejects anything other than a regular file of exactly the
 * expected size, then compares its content in 64 KiB pieces.
 */
#include "platform/file_comparison.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool fileHoldsBytes(const std::string& path, const std::vector<unsigned char>& bytes)
{
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat status;
    bool same = fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
                static_cast<unsigned long long>(status.st_size) == bytes.size();
    unsigned char piece[65536];
    size_t compared = 0;
    while (same) {
        const ssize_t n = read(fd, piece, sizeof piece);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // End of file matches only when every expected byte was compared, which catches a file
            // that shrank after fstat.
            same = n == 0 && compared == bytes.size();
            break;
        }
        const size_t length = static_cast<size_t>(n);
        // The length test keeps memcmp inside bytes when the file grew after fstat.
        same = length <= bytes.size() - compared && std::memcmp(piece, bytes.data() + compared, length) == 0;
        compared += length;
    }
    close(fd);
    return same;
}
