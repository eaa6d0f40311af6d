/*
 * Reads the program's path from the kernel's /proc/self/exe link, and cuts paths at their last
 * separator.
 */
#include "platform/program_path.h"

#include <climits>
#include <unistd.h>
#include <vector>

std::string runningProgramPath()
{
    std::vector<char> buffer(PATH_MAX + 1, '\0');
    // readlink adds no terminating NUL, so the string is built from the returned length.
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (length <= 0) return std::string();
    return std::string(buffer.data(), static_cast<size_t>(length));
}

std::string folderOfPath(const std::string& path)
{
    const size_t last = path.find_last_of("/\\");
    if (last == std::string::npos) return std::string();
    return path.substr(0, last + 1);
}
