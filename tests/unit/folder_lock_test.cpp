#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/folder_lock.h"
#include "tests/support/test_support.h"

using namespace testsupport;

namespace {

// Whether another run could take the folder now, through an open of its own.
bool folderFree(const std::string& folder)
{
    const int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return false;
    const bool taken = flock(descriptor, LOCK_EX | LOCK_NB) == 0;
    const int error = errno;
    close(descriptor);
    EXPECT_TRUE(taken || error == EWOULDBLOCK) << error;
    return taken;
}

TEST(FolderLock, HoldsTheFolderForItsLifetimeAndMovesWithoutLettingGo)
{
    TempFolder folder;
    {
        FolderLock lock(folder.path() + "/");
        ASSERT_TRUE(lock.held());
        EXPECT_FALSE(folderFree(folder.path()));
        const FolderLock moved(std::move(lock));
        EXPECT_TRUE(moved.held());
        EXPECT_FALSE(folderFree(folder.path()));
    }
    EXPECT_TRUE(folderFree(folder.path()));
}

TEST(FolderLock, AFolderThatCannotBeOpenedIsNotLockedAndCostsNoWait)
{
    TempFolder folder;
    writeFile(folder.file("file.pdf"), "not a folder");
    EXPECT_FALSE(FolderLock(folder.file("absent/")).held());
    EXPECT_FALSE(FolderLock(folder.file("file.pdf")).held());
}

} // namespace
