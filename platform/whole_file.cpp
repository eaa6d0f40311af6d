/*
 * Reads whole regular files and replaces files so that the old content stays until the new one is
 * complete. A replacement is written through a 64 KiB buffer to a hidden file, named with the
 * process number, in the target's folder and noted with the interruption handler; complete() syncs
 * it, renames it over the target and syncs the folder. A replacement destroyed without completing
 * removes its file, and removeUnfinishedReplacements sweeps any such hidden file from a folder.
 */
#include "platform/whole_file.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_system.h"
#include "platform/interruption.h"

namespace {

// Unfinished files are named ".tessalograph-<pid>-<n>.tmp" in the folder of the file they
// replace; removeUnfinishedReplacements knows them by this pattern.
const std::string unfinishedPrefix = ".tessalograph-";
const std::string unfinishedSuffix = ".tmp";

const std::size_t bufferSize = 1 << 16;

std::string describe(const std::string& what, const std::string& path, int error)
{
    return what + " " + path + " (" + std::strerror(error) + ")";
}

// The length test demands at least one character between prefix and suffix, so a name made of the
// two alone is not matched.
bool isUnfinishedName(const std::string& name)
{
    return name.size() > unfinishedPrefix.size() + unfinishedSuffix.size() &&
           name.compare(0, unfinishedPrefix.size(), unfinishedPrefix) == 0 &&
           name.compare(name.size() - unfinishedSuffix.size(), unfinishedSuffix.size(), unfinishedSuffix) == 0;
}

// Short writes are resumed and signal-interrupted ones retried; a write of zero bytes sets EIO so
// the caller's errno always names a cause.
bool writeAll(int descriptor, const char* data, std::size_t size)
{
    std::size_t written = 0;
    while (written < size) {
        const ssize_t n = ::write(descriptor, data + written, size - written);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) {
            errno = EIO;
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    return true;
}

// The rename itself is made lasting; a folder that refuses the sync keeps the file all the same.
void syncFolder(const std::string& folder)
{
    const int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return;
    fsync(descriptor);
    close(descriptor);
}

} // namespace

RegularFile::RegularFile(const std::string& path) : path_(path)
{
    // O_NONBLOCK: a FIFO without a writer must not hold the run; it is refused below anyway.
    descriptor_ = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor_ < 0) throw WholeFileError(describe("lecture impossible du fichier", path, errno));
    struct stat status;
    if (fstat(descriptor_, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(descriptor_);
        throw WholeFileError("lecture impossible du fichier " + path + " (ce n'est pas un fichier ordinaire)");
    }
    size_ = static_cast<std::size_t>(status.st_size);
}

RegularFile::~RegularFile() { close(descriptor_); }

std::size_t RegularFile::readAt(std::size_t offset, unsigned char* into, std::size_t length) const
{
    std::size_t filled = 0;
    while (filled < length) {
        const ssize_t n = pread(descriptor_, into + filled, length - filled, static_cast<off_t>(offset + filled));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw WholeFileError(describe("lecture impossible du fichier", path_, errno));
        if (n == 0) break;
        filled += static_cast<std::size_t>(n);
    }
    return filled;
}

// Opening this /proc path reaches the very file this object opened, even after its name has been
// replaced or removed.
std::string RegularFile::reopeningPath() const { return "/proc/self/fd/" + std::to_string(descriptor_); }

// The descriptor is fresh, so read starts at offset 0. Example: a file of 10 bytes at opening that
// grows to 12 fills the vector in place, then reads 2 into the stack buffer and appends them; one
// that shrinks to 8 ends on 8 and is cut to that.
std::vector<unsigned char> readWholeFile(const std::string& path, std::size_t spareCapacity)
{
    const RegularFile file(path);
    // One buffer of the file's size, filled in place. A file that grows meanwhile is read to
    // its end; one that shrinks keeps what it still had.
    std::vector<unsigned char> content;
    // Reserving first leaves room for spareCapacity more bytes to be appended without a new
    // allocation; resize covers only the file's size.
    content.reserve(file.size() + spareCapacity);
    content.resize(file.size());
    std::size_t filled = 0;
    unsigned char beyond[65536];
    for (;;) {
        const bool inPlace = filled < content.size();
        unsigned char* into = inPlace ? content.data() + filled : beyond;
        const std::size_t room = inPlace ? content.size() - filled : sizeof beyond;
        const ssize_t n = read(file.descriptor(), into, room);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw WholeFileError(describe("lecture impossible du fichier", path, errno));
        if (n == 0) break;
        if (!inPlace) content.insert(content.end(), beyond, beyond + n);
        filled += static_cast<std::size_t>(n);
    }
    content.resize(filled);
    return content;
}

FileReplacement::FileReplacement(const std::string& path) : path_(path)
{
    const std::string folder = folderOfFile(path);
    // Up to 100 names are tried; only EEXIST moves on to the next, and any other error ends the
    // loop with its errno.
    for (int attempt = 0; attempt < 100; ++attempt) {
        unfinishedPath_ = folder + unfinishedPrefix + std::to_string(getpid()) + "-" + std::to_string(attempt) +
                          unfinishedSuffix;
        // Noted before it exists: an interruption right after the creation still removes it.
        noteUnfinishedFile(unfinishedPath_);
        // O_EXCL: a name that exists, a link included, is never opened; permissions follow
        // the umask as for any file the program creates.
        descriptor_ = open(unfinishedPath_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (descriptor_ >= 0 || errno != EEXIST) break;
    }
    if (descriptor_ < 0) {
        const int error = errno;
        forgetUnfinishedFile();
        throw WholeFileError(describe("ecriture impossible du fichier", path_, error));
    }
    buffer_.reserve(bufferSize);
}

// Without complete() the target is never touched: the partial file is closed and removed. After
// complete() or a failure descriptor_ is -1 and nothing is done.
FileReplacement::~FileReplacement()
{
    if (descriptor_ < 0) return;
    close(descriptor_);
    unlink(unfinishedPath_.c_str());
    forgetUnfinishedFile();
}

// Afterwards descriptor_ is -1, so any further write, seek or complete throws with EBADF.
void FileReplacement::fail(int error)
{
    close(descriptor_);
    descriptor_ = -1;
    unlink(unfinishedPath_.c_str());
    forgetUnfinishedFile();
    throw WholeFileError(describe("ecriture impossible du fichier", path_, error));
}

void FileReplacement::flush()
{
    if (!writeAll(descriptor_, buffer_.data(), buffer_.size())) fail(errno);
    buffer_.clear();
}

// Example with 60000 bytes buffered: adding 10000 would pass 65536, so the 60000 go out first and
// the 10000 are buffered; 70000 bytes flush what is buffered and then go straight to the file.
// Either way the bytes reach the file in call order.
void FileReplacement::write(const void* data, std::size_t size)
{
    if (descriptor_ < 0) throw WholeFileError(describe("ecriture impossible du fichier", path_, EBADF));
    const char* bytes = static_cast<const char*>(data);
    if (buffer_.size() + size > bufferSize) flush();
    if (size >= bufferSize) {
        if (!writeAll(descriptor_, bytes, size)) fail(errno);
        return;
    }
    buffer_.insert(buffer_.end(), bytes, bytes + size);
}

// Buffered bytes belong at the old position, so they are written before the position moves; later
// writes land at offset.
void FileReplacement::seek(std::size_t offset)
{
    if (descriptor_ < 0) throw WholeFileError(describe("ecriture impossible du fichier", path_, EBADF));
    flush();
    if (lseek(descriptor_, static_cast<off_t>(offset), SEEK_SET) < 0) fail(errno);
}

void FileReplacement::complete()
{
    if (descriptor_ < 0) throw WholeFileError(describe("ecriture impossible du fichier", path_, EBADF));
    flush();
    // The data reach the disk before the rename, so the target never names a file whose content
    // could still be lost.
    if (fsync(descriptor_) != 0) fail(errno);
    const int closed = close(descriptor_);
    const int closeError = errno;
    descriptor_ = -1;
    // The hidden file lies in the target's folder, so the rename stays on one file system and
    // replaces the target in one step; on failure the target keeps its old content.
    if (closed != 0 || rename(unfinishedPath_.c_str(), path_.c_str()) != 0) {
        const int error = closed != 0 ? closeError : errno;
        unlink(unfinishedPath_.c_str());
        forgetUnfinishedFile();
        throw WholeFileError(describe("ecriture impossible du fichier", path_, error));
    }
    forgetUnfinishedFile();
    syncFolder(folderOfFile(path_));
}

void writeWholeFile(const std::string& path, const std::vector<unsigned char>& bytes)
{
    FileReplacement file(path);
    file.write(bytes.data(), bytes.size());
    file.complete();
}

// Matching files are removed whatever process number they bear; a folder that cannot be listed is
// left alone.
void removeUnfinishedReplacements(const std::string& folder)
{
    DIR* listing = opendir(folder.c_str());
    if (listing == nullptr) return;
    while (const dirent* entry = readdir(listing)) {
        // unlinkat removes a link itself, never what it leads to, and refuses a folder.
        if (isUnfinishedName(entry->d_name)) unlinkat(dirfd(listing), entry->d_name, 0);
    }
    closedir(listing);
}
