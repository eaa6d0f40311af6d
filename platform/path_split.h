#pragma once
#include <string>

// The four parts of a Windows-style path. Both '\\' and '/' separate folders; a leading
// letter (any first character) followed by ':' is the drive part.
struct PathParts {
    std::string drive;      // "C:" or empty
    std::string folder;     // up to and including the last separator after the drive; empty when none
    std::string name;       // after the folder, up to the last dot (or to the end)
    std::string extension;  // from the last dot after the folder, dot included; empty when none
};

// The parts live in fixed buffers in the calling code's contract: a drive of 2 bytes, and a
// folder, name or extension of at most this many bytes. A part that would not fit comes back
// empty, so that whatever check reads it refuses the path; nothing is ever cut.
constexpr std::size_t longestPathPart = 255;

PathParts splitPath(const std::string& path);
