#pragma once
#include <functional>
#include <string>

// 0: empty path, nothing matches or the search cannot start; 1: every match is a folder;
// 2: a match is not a folder. '*' and '?' in the last component match folder entries.
int Existence(const char* lpSource);

// The waits of smoothDeleteFile, replaceable so that a test counts pauses without sleeping.
struct DeletionWaits {
    std::function<int(const std::string&)> existence;  // Existence by default
    std::function<void(int)> sleep;                     // sleepMilliseconds by default
};

// Deletes the file, then pauses 50 ms at a time (at most 20 x timeout pauses) while the
// name is still found. True when the deletion request succeeded.
bool smoothDeleteFile(std::string SrcFile, int timeout);
bool smoothDeleteFile(std::string SrcFile, int timeout, const DeletionWaits& waits);
