/*
 * Path helpers over POSIX calls: wildcard matching by UTF-8 character, a search that yields either
 * one plain path or the matching entries of a folder, and checks for writability and file
 * identity. FileSearch opens the listing in its constructor, where found_ already reflects the
 * first match; next() reads on from the same readdir stream, and the destructor closes it.
 */
#include "platform/file_system.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The characters of a text: a UTF-8 sequence counts as one, any other byte as one.
std::vector<std::string> characters(const std::string& text)
{
    std::vector<std::string> result;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 1;
        // Only 0xC2 to 0xF4 can lead a sequence, and a lead without enough continuation bytes
        // stays one character: 0xE2 followed by 'A' gives two one-byte characters.
        if (lead >= 0xC2 && lead <= 0xF4) {
            const std::size_t expected = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
            std::size_t j = 1;
            while (j < expected && i + j < text.size() && (static_cast<unsigned char>(text[i + j]) & 0xC0) == 0x80) ++j;
            if (j == expected) length = expected;
        }
        result.push_back(text.substr(i, length));
        i += length;
    }
    return result;
}

} // namespace

bool hasWildcardInLastComponent(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    const std::size_t lastBegin = slash == std::string::npos ? 0 : slash + 1;
    return path.find_first_of("*?", lastBegin) != std::string::npos;
}

// On a mismatch after a '*', the name position just past the star is moved on by one and matching
// restarts there. For "a*c" against "abbc", the star takes nothing, then "b", then "bb", and then
// 'c' matches.
bool matchesWildcard(const std::string& pattern, const std::string& name)
{
    const std::vector<std::string> p = characters(pattern);
    const std::vector<std::string> n = characters(name);
    std::size_t pi = 0, ni = 0;
    std::size_t starAt = std::string::npos, resumeAt = 0;
    while (ni < n.size()) {
        if (pi < p.size() && p[pi] == "*") {
            starAt = pi++;
            resumeAt = ni;
        } else if (pi < p.size() && (p[pi] == "?" || p[pi] == n[ni])) {
            ++pi;
            ++ni;
        } else if (starAt != std::string::npos) {
            pi = starAt + 1;
            ni = ++resumeAt;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == "*") ++pi;
    // Once the name is used up, only stars may be left in the pattern: "ab*" matches "ab", but
    // "ab?" does not.
    return pi == p.size();
}

FileSearch::FileSearch(const std::string& path)
{
    if (path.empty()) return;
    if (!hasWildcardInLastComponent(path)) {
        struct stat status;
        if (stat(path.c_str(), &status) != 0) return;
        found_ = true;
        isFolder_ = S_ISDIR(status.st_mode);
        return;
    }
    const std::size_t slash = path.rfind('/');
    // The folder keeps its trailing slash; a pattern with no slash is looked up in the current
    // folder.
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    pattern_ = slash == std::string::npos ? path : path.substr(slash + 1);
    listing_ = opendir(folder.c_str());
    if (listing_ == nullptr) return;
    found_ = advanceInListing();
}

FileSearch::~FileSearch()
{
    if (listing_ != nullptr) closedir(listing_);
}

bool FileSearch::next()
{
    if (listing_ == nullptr) return false;
    return advanceInListing();
}

bool FileSearch::advanceInListing()
{
    while (const dirent* entry = readdir(listing_)) {
        if (!matchesWildcard(pattern_, entry->d_name)) continue;
        struct stat status;
        // Entries that cannot be stat'ed, such as one removed since readdir, are skipped. Flag 0
        // follows symbolic links, so isFolder_ describes the target.
        if (fstatat(dirfd(listing_), entry->d_name, &status, 0) != 0) continue;
        isFolder_ = S_ISDIR(status.st_mode);
        return true;
    }
    return false;
}

std::string folderOfFile(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "./" : path.substr(0, slash + 1);
}

bool deleteFile(const std::string& path) { return unlink(path.c_str()) == 0; }

bool probeWrite(const std::string& path)
{
    // O_NONBLOCK: a FIFO without a reader fails at once instead of blocking the run.
    const int flags = O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
    int descriptor = open(path.c_str(), flags);
    if (descriptor >= 0) {
        close(descriptor);
        return true;
    }
    // Only a missing file is created as a probe. Any other failure, such as ENXIO from a FIFO
    // without a reader, gives false.
    if (errno != ENOENT) return false;
    descriptor = open(path.c_str(), flags | O_CREAT | O_EXCL, 0600);
    if (descriptor < 0) return false;
    close(descriptor);
    // The probe was created with O_EXCL, so the file removed here is the one this call made.
    unlink(path.c_str());
    return true;
}

bool sameFile(const std::string& first, const std::string& second)
{
    struct stat a, b;
    if (stat(first.c_str(), &a) != 0 || stat(second.c_str(), &b) != 0) return false;
    // Both paths are followed through symbolic links by stat, so a link and its target compare as
    // the same file.
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}
