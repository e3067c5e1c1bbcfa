#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <limits.h>
#include <memory>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "foundation/errors/GSimpleException.h"
#include "foundation/files/GLockFile.h"
#include "foundation/platform/linux/PLinuxLockFileImp.h"
#include "foundation/platform/unix/PUNIXSystemException.h"
#include "support/FilesTestSupport.h"
#include "support/NobodyChild.h"

using namespace files_test;

namespace
{

// 1 when the child got the lock without waiting, 0 when it did not.
int TryInChild(const GPathName& inPath, int inMode)
{
    return RunInChild(
        [&]()
        {
            GLockFile lock(inPath, inMode, false);
            return lock.IsLocked() ? 1 : 0;
        });
}

class GLockFileTest : public TempFolderTest
{
};

TEST_F(GLockFileTest, AMissingLockFileIsCreatedWithItsFolders)
{
    const GPathName path = Path("locks/deep/data.lock");
    GLockFile lock(path, 2, false);
    EXPECT_TRUE(lock.IsLocked());
    EXPECT_TRUE(Exists(Native("locks/deep/data.lock")));
    EXPECT_TRUE(lock.GetPathName() == path);
    EXPECT_EQ(ModeOf(Native("locks/deep/data.lock")), 0600u);
}

TEST_F(GLockFileTest, SharedLocksShareExclusiveLocksExclude)
{
    const GPathName path = Path("prefs.lock");
    {
        GLockFile shared(path, 1, false);
        ASSERT_TRUE(shared.IsLocked());
        EXPECT_EQ(TryInChild(path, 1), 1);
        EXPECT_EQ(TryInChild(path, 2), 0);
    }
    {
        GLockFile exclusive(path, 2, false);
        ASSERT_TRUE(exclusive.IsLocked());
        EXPECT_EQ(TryInChild(path, 1), 0);
        EXPECT_EQ(TryInChild(path, 2), 0);
        exclusive.Unlock();
        EXPECT_FALSE(exclusive.IsLocked());
        EXPECT_EQ(TryInChild(path, 2), 1);
    }
    // Destroying the lock released it.
    EXPECT_EQ(TryInChild(path, 2), 1);
}

TEST_F(GLockFileTest, TryLockAgainstAHeldLock)
{
    const GPathName path = Path("held.lock");
    PLinuxLockFileImp imp(path);
    ASSERT_TRUE(imp.TryLock(1));
    EXPECT_TRUE(imp.IsLocked(1));
    EXPECT_FALSE(imp.IsLocked(2));
    // Whatever the mode, an implementation that holds a lock grants no other.
    EXPECT_FALSE(imp.TryLock(1));
    EXPECT_FALSE(imp.TryLock(2));
    EXPECT_TRUE(imp.IsLocked(1));
    imp.Unlock();
    EXPECT_FALSE(imp.IsLocked(1));

    // A lock held by another process: TryLock says no without error.
    ChildHolder child(
        [&](const ChildHolder::Report& report)
        {
            GLockFile lock(path, 2, false);
            report(lock.IsLocked() ? 'y' : 'n');
        });
    ASSERT_EQ(child.Reported(), 'y');
    EXPECT_FALSE(imp.TryLock(1));
    EXPECT_FALSE(imp.TryLock(2));
    EXPECT_FALSE(imp.IsLocked(1));
    child.Release();
    EXPECT_TRUE(imp.TryLock(2));

    // A copy holds nothing.
    PLinuxLockFileImp copy(imp);
    EXPECT_FALSE(copy.IsLocked(2));
    EXPECT_TRUE(copy.GetPathName() == path);
}

TEST_F(GLockFileTest, WaitingReturnsOnlyAfterTheOtherProcessReleases)
{
    const GPathName path = Path("wait.lock");
    int got[2];
    ASSERT_EQ(::pipe(got), 0);
    auto lock = std::make_unique<GLockFile>(path, 2, false);
    ASSERT_TRUE(lock->IsLocked());
    const pid_t pid = ::fork();
    if (pid == 0)
    {
        GLockFile waiting(path, 1, true);
        const char byte = waiting.IsLocked() ? 'y' : 'n';
        (void)::write(got[1], &byte, 1);
        ::_exit(0);
    }
    // We still hold the lock, so the child cannot have it.
    EXPECT_EQ(ReadByteWithin(got[0], 0), -1);
    lock.reset();
    EXPECT_EQ(ReadByteWithin(got[0], 30000), 'y');
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(got[0]);
    ::close(got[1]);
}

TEST_F(GLockFileTest, LockedImpAnswersForModes)
{
    const GPathName path = Path("modes.lock");
    GLockFile exclusive(path, 2, false);
    EXPECT_TRUE(exclusive.IsLockedImp(2));
    EXPECT_TRUE(exclusive.IsLockedImp(1));
    exclusive.Unlock();
    GLockFile shared(Path("modes2.lock"), 1, false);
    EXPECT_TRUE(shared.IsLockedImp(1));
    EXPECT_FALSE(shared.IsLockedImp(2));
}

TEST_F(GLockFileTest, RemovingALockFileInUseIsRefused)
{
    const GPathName path = Path("remove.lock");
    PLinuxLockFileImp imp(path);
    ASSERT_TRUE(imp.TryLock(2));
    try
    {
        GLockFile::RemoveLockFile(imp);
        FAIL() << "removed a lock file in use";
    }
    catch (const GSimpleException& e)
    {
        EXPECT_EQ(e.GetMessageID(), 40093);
    }
    EXPECT_TRUE(Exists(Native("remove.lock")));
    imp.Unlock();
    GLockFile::RemoveLockFile(imp);
    EXPECT_FALSE(Exists(Native("remove.lock")));
    // A missing lock file is no error.
    GLockFile::RemoveLockFile(imp);
}

TEST_F(GLockFileTest, AnUnopenableLockFileThrows40092)
{
    WriteBytes(Native("readonly.lock"), "");
    // Root opens any file: the lock is tried as "nobody".
    nobody_child::GiveTreeToNobody(mRoot);
    ::chmod(Native("readonly.lock").c_str(), 0400);
    const int code = nobody_child::RunAsNobody(
        [&]
        {
            // The file must be there to read, so that only writing fails.
            if (::access(Native("readonly.lock").c_str(), R_OK) != 0)
                return 3;
            try
            {
                GLockFile lock(Path("readonly.lock"), 1, false);
                return 1; // locked a file it cannot open
            }
            catch (const GSimpleException& e)
            {
                return e.GetMessageID() == 40092 ? 0 : 2;
            }
        });
    EXPECT_EQ(code, 0);
}

// The descriptor this process holds open on a file; -1 when none.
int OpenDescriptorOf(const std::string& path)
{
    char target[PATH_MAX];
    char* real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr)
        return -1;
    const std::string wanted(real);
    std::free(real);
    DIR* folder = ::opendir("/proc/self/fd");
    if (folder == nullptr)
        return -1;
    int found = -1;
    while (dirent* entry = ::readdir(folder))
    {
        const std::string link = std::string("/proc/self/fd/") + entry->d_name;
        const ssize_t length = ::readlink(link.c_str(), target, sizeof(target));
        if (length > 0 && std::string(target, static_cast<size_t>(length)) == wanted)
            found = std::atoi(entry->d_name);
    }
    ::closedir(folder);
    return found;
}

TEST_F(GLockFileTest, AFailedUnlockThrowsTheFoundationsException)
{
    PLinuxLockFileImp imp(Path("broken.lock"));
    ASSERT_TRUE(imp.TryLock(2));
    // Take the descriptor away behind the lock's back: releasing must fail
    // with the system error, reported as our own exception.
    const int descriptor = OpenDescriptorOf(Native("broken.lock"));
    ASSERT_NE(descriptor, -1);
    ASSERT_EQ(::close(descriptor), 0);
    try
    {
        imp.Unlock();
        FAIL() << "released a lock on a closed descriptor";
    }
    catch (const PUNIXSystemException& e)
    {
        EXPECT_EQ(e.GetErrorNumber(), EBADF);
    }
    // The lock is still on record as held.
    EXPECT_TRUE(imp.IsLocked(2));
}

} // namespace
