/*
 * Splits a path by scanning once for its last separator, then backwards from the end for the last
 * dot after it; each part is cut from the path by position.
 */
#include "platform/path_split.h"

namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

std::string boundedPart(const std::string& path, std::size_t begin, std::size_t end)
{
    if (end - begin > longestPathPart) return std::string();
    return path.substr(begin, end - begin);
}

} // namespace

PathParts splitPath(const std::string& path)
{
    PathParts parts;
    std::size_t position = 0;
    if (path.size() >= 2 && path[1] == ':') {
        parts.drive = path.substr(0, 2);
        position = 2;
    }

    std::size_t folderEnd = position;  // one past the last separator
    for (std::size_t i = position; i < path.size(); ++i) {
        if (isSeparator(path[i])) folderEnd = i + 1;
    }
    // Example: C:\docs\a.b.pdf gives C:, \docs\, a.b and .pdf; in v1.2/readme the only dot lies in
    // the folder, so the search stops at folderEnd and the extension stays empty.
    std::size_t extensionBegin = path.size();
    for (std::size_t i = path.size(); i > folderEnd; --i) {
        if (path[i - 1] == '.') {
            extensionBegin = i - 1;
            break;
        }
    }

    parts.folder = boundedPart(path, position, folderEnd);
    parts.name = boundedPart(path, folderEnd, extensionBegin);
    parts.extension = boundedPart(path, extensionBegin, path.size());
    return parts;
}
