/*
 * Existence classifies a path by searching for it. It returns 0 when nothing is found, 2 as soon
 * as any match is not a folder, and 1 when every match is a folder. smoothDeleteFile asks for the
 * deletion, then polls that classification through the replaceable waits until the name is gone or
 * the pause budget runs out.
 */
#include "app/file_utilities.h"

#include "platform/clock.h"
#include "platform/file_system.h"

int Existence(const char* lpSource)
{
    try {
        if (lpSource == nullptr) return 0;
        std::string path(lpSource);
        if (path.empty()) return 0;
        // A bare drive such as "C:" becomes "C:\" so that the search looks at the drive's root.
        if (path.back() == ':') path += "\\";

        FileSearch search(path);
        if (!search.found()) return 0;
        if (!search.isFolder()) return 2;
        // With wildcards, one file among folder matches makes the result 2.
        while (search.next()) {
            if (!search.isFolder()) return 2;
        }
        return 1;
    } catch (...) {
        return 0;
    }
}

bool smoothDeleteFile(std::string SrcFile, int timeout)
{
    const DeletionWaits waits{[](const std::string& path) { return Existence(path.c_str()); },
                              [](int milliseconds) { sleepMilliseconds(milliseconds); }};
    return smoothDeleteFile(std::move(SrcFile), timeout, waits);
}

bool smoothDeleteFile(std::string SrcFile, int timeout, const DeletionWaits& waits)
{
    const bool deleted = deleteFile(SrcFile);
    // The timeout is counted in 50 ms pauses: a timeout of 3 gives 3 * 1000 / 50 = 60 pauses,
    // about 3 s. The product is computed in 64 bits, and a timeout of zero or less allows no
    // pause.
    const long long pauseLimit = static_cast<long long>(timeout) * 1000 / 50;
    long long pauses = 0;
    // The name may linger a moment after its deletion (another process holding it).
    while (waits.existence(SrcFile) != 0 && pauses < pauseLimit) {
        waits.sleep(50);
        ++pauses;
    }
    return deleted;
}
