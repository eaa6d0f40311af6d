#pragma once
#include <dirent.h>
#include <string>

// A Windows-style search for the entries that a path names. Without '*' or '?' in its last
// component the path names at most one entry; with them, the last component is a pattern
// matched against the names in its folder ('*' any run of characters, '?' exactly one,
// every other character, '[' included, stands for itself; case counts, as it does for
// names on this system). The folder's own "." and ".." entries are matched like any other
// name, as a Windows search meets them. Symbolic links are followed: an entry whose link
// leads nowhere is not met. The separator for the system is '/'; a backslash is an
// ordinary character of a name here.
class FileSearch {
public:
    explicit FileSearch(const std::string& path);
    ~FileSearch();
    FileSearch(const FileSearch&) = delete;
    FileSearch& operator=(const FileSearch&) = delete;

    // False when nothing matches or the search could not start (no such folder, no access,
    // a name too long).
    bool found() const { return found_; }
    // The entry met last is a folder.
    bool isFolder() const { return isFolder_; }
    // Moves to the next matching entry; false when there is none (or the listing failed).
    bool next();

private:
    bool advanceInListing();

    DIR* listing_ = nullptr;
    std::string pattern_;
    bool found_ = false;
    bool isFolder_ = false;
};

// True when '*' or '?' occurs in the part of the path after its last '/'.
bool hasWildcardInLastComponent(const std::string& path);

// Windows wildcard matching of a name: '*' any run, '?' one character (one UTF-8 sequence,
// or one byte that is not part of one).
bool matchesWildcard(const std::string& pattern, const std::string& name);

// The folder in which the system puts a file of this path: the text up to and including its
// last '/', or "./" when it holds none (a backslash is part of a name here).
std::string folderOfFile(const std::string& path);

// Removes a file (not a folder); true on success.
bool deleteFile(const std::string& path);

// Tells whether the path can be opened for writing, and leaves everything as it was: an
// existing file is opened without creating or truncating it and closed at once; a missing
// one is created exclusively, closed and removed. A folder, a file that refuses writing, a
// folder that refuses a new file, and a name that appears between the two attempts fail.
bool probeWrite(const std::string& path);

// Both paths name existing entries that are one and the same (device and inode, symbolic
// links followed).
bool sameFile(const std::string& first, const std::string& second);
