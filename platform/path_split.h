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

// A folder, name or extension longer than this (what a 256-byte buffer holds) comes back
// empty, so that the check that reads it refuses the path: a destination's folder is then
// "not found", an extension is not the expected one. Nothing is ever cut.
constexpr std::size_t longestPathPart = 255;

PathParts splitPath(const std::string& path);
