#pragma once
// Runs whose files lie in one folder take turns: each holds an exclusive advisory lock
// (flock) on the folder itself while it works there.
#include <string>

class FolderLock {
public:
    // Waits, without a time limit and without a word, until no other run holds the folder.
    // A folder that cannot be opened for reading, or whose file system has no such locks,
    // is not locked: held() is false and the run goes on without waiting.
    explicit FolderLock(const std::string& folder);
    ~FolderLock();
    FolderLock(FolderLock&& other) noexcept;
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    FolderLock& operator=(FolderLock&&) = delete;

    bool held() const { return descriptor_ >= 0; }
    const std::string& folder() const { return folder_; }
    // The lock's open descriptor (-1 when not held). A child process given it keeps the
    // folder locked until it ends too, even when the run itself has ended first.
    int descriptor() const { return descriptor_; }

private:
    std::string folder_;
    int descriptor_ = -1;
};
