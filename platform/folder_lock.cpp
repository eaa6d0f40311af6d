/*
 * Holds an exclusive flock on a descriptor of the folder for the object's life; a move hands the
 * descriptor over and only the last holder closes it.
 */
#include "platform/folder_lock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <utility>
#include <unistd.h>

FolderLock::FolderLock(const std::string& folder) : folder_(folder)
{
    const int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return;
    int locked;
    // A wait cut short by a signal is retried; any other failure leaves the lock unheld.
    while ((locked = flock(descriptor, LOCK_EX)) != 0 && errno == EINTR) {
    }
    if (locked != 0) {
        close(descriptor);
        return;
    }
    descriptor_ = descriptor;
}

FolderLock::FolderLock(FolderLock&& other) noexcept : folder_(std::move(other.folder_)), descriptor_(other.descriptor_)
{
    other.descriptor_ = -1;
}

// Closing the last descriptor of the open folder releases the lock.
FolderLock::~FolderLock()
{
    if (descriptor_ >= 0) close(descriptor_);
}
