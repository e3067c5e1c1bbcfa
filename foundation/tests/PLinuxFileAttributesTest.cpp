/*
 * Checks lock flags, permissions, dates, identity and in-use state of files against what the
 * system calls report for the same items. Tests that rely on the lock flag first probe for user
 * attributes and skip without them, since the flag is stored as one. The in-use tests need a
 * second process, because POSIX record locks never conflict within one process. LockHolder and
 * OtherProcessCanLock fork children for that and talk to them through pipes and exit codes.
 */
#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "foundation/core/GDateTime.h"
#include "foundation/errors/GException.h"
#include "foundation/files/GPathName.h"
#include "foundation/platform/linux/PLinuxFileSystemImp.h"
#include "support/ExceptionTestSupport.h"
#include "support/PathTestSupport.h"
#include "support/ScratchFolder.h"
#include "support/NativeFiles.h"

using FS = PLinuxFileSystemImp;
using pathtest::P;

namespace
{

// Tries a real write and removes it again, since support depends on the file system that holds the
// folder.
bool SupportsUserAttributes(const std::string& file)
{
    if (::setxattr(file.c_str(), "user.qc.probe", "1", 1, 0) != 0)
        return false;
    ::removexattr(file.c_str(), "user.qc.probe");
    return true;
}

// A child process that holds a POSIX write lock on a file until told to go.
class LockHolder
{
public:
    // The child reports over one pipe whether it got the lock and then waits on the other. The
    // constructor returns only after that report, so the lock is in place when the test goes on.
    explicit LockHolder(const std::string& path)
    {
        int ready[2];
        int release[2];
        EXPECT_EQ(::pipe(ready), 0);
        EXPECT_EQ(::pipe(release), 0);
        mChild = ::fork();
        // The child closes its own copy of the release pipe's write end. Otherwise its read below
        // would never see the end of the pipe.
        if (mChild == 0)
        {
            ::close(ready[0]);
            ::close(release[1]);
            const int fd = ::open(path.c_str(), O_RDWR);
            struct flock lock = {};
            lock.l_type = F_WRLCK;
            lock.l_whence = SEEK_SET;
            const bool locked = fd >= 0 && ::fcntl(fd, F_SETLK, &lock) == 0;
            const char answer = locked ? 'y' : 'n';
            (void)!::write(ready[1], &answer, 1);
            char go;
            (void)!::read(release[0], &go, 1);
            // _exit ends the child without running the parent's exit handlers or flushing its
            // copied output buffers.
            _exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        char answer = 0;
        EXPECT_EQ(::read(ready[0], &answer, 1), 1);
        EXPECT_EQ(answer, 'y');
        ::close(ready[0]);
        mRelease = release[1];
    }
    // Closing the write end makes the child's read return, and its exit drops the lock. Waiting
    // for the child ensures that the lock is gone before the next check.
    ~LockHolder()
    {
        ::close(mRelease);
        int status = 0;
        ::waitpid(mChild, &status, 0);
    }

private:
    pid_t mChild = -1;
    int mRelease = -1;
};

// True when a process other than this one could take a write lock.
bool OtherProcessCanLock(const std::string& path)
{
    // A forked child does not inherit record locks, so a lock held by the parent blocks it like
    // any stranger's.
    const pid_t child = ::fork();
    if (child == 0)
    {
        const int fd = ::open(path.c_str(), O_RDWR);
        struct flock lock = {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        // The exit code carries the answer: 0 when the lock was granted. The child's exit also
        // releases it again.
        _exit(fd >= 0 && ::fcntl(fd, F_SETLK, &lock) == 0 ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child ended by a signal counts as unable to lock.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

TEST(PLinuxFileAttributes, LockedFlagRoundTrip)
{
    ScratchFolder scratch;
    WriteFile(scratch / "file", "x");
    if (!SupportsUserAttributes(scratch / "file"))
        GTEST_SKIP() << "the temporary folder's file system keeps no user attributes";
    ASSERT_EQ(::symlink("file", (scratch / "link").c_str()), 0);

    const GPathName file = P(scratch / "file");
    // State 1 means unlocked and 2 locked.
    EXPECT_EQ(FS::GetLockState(file), 1);
    // SetLocked goes through the link, so the flag lands on the file itself.
    FS::SetLocked(P(scratch / "link"), true);
    EXPECT_EQ(FS::GetLockState(file), 2);
    EXPECT_EQ(FS::GetItemLockState(file), 2);
    char value[8] = {};
    // The return value is the length of the attribute's value, one byte.
    EXPECT_EQ(::getxattr((scratch / "file").c_str(), "user.velmora.locked", value, sizeof value), 1);
    EXPECT_FALSE(FS::IsWritable(file));
    EXPECT_TRUE(FS::IsLockedOrInUse(file));
    FS::SetItemLocked(file, false);
    EXPECT_EQ(FS::GetLockState(file), 1);
    EXPECT_FALSE(FS::IsLockedOrInUse(file));

    // Links carry no user attributes: setting on the link itself does nothing.
    FS::SetItemLocked(P(scratch / "link"), true);
    EXPECT_EQ(FS::GetItemLockState(P(scratch / "link")), 1);

    EXPECT_EQ(ThrownMessageID([&] { FS::GetLockState(P(scratch / "missing")); }), 40064);
    // The two queries give different numbers for a missing item: 40064 from the one that follows
    // links, 40010 from the one that looks at the item itself.
    EXPECT_EQ(ThrownMessageID([&] { FS::GetItemLockState(P(scratch / "missing")); }), 40010);
}

TEST(PLinuxFileAttributes, WritableFollowsLockAndOwnerBits)
{
    ScratchFolder scratch;
    WriteFile(scratch / "file", "x");
    if (!SupportsUserAttributes(scratch / "file"))
        GTEST_SKIP() << "the temporary folder's file system keeps no user attributes";
    const GPathName file = P(scratch / "file");
    ASSERT_EQ(::chmod((scratch / "file").c_str(), 0644), 0);

    FS::SetWritable(file, false);
    EXPECT_EQ(FS::GetLockState(file), 2);
    EXPECT_FALSE(FS::IsWritable(file));
    // Making a file unwritable sets the lock flag and also clears the write bits of all three
    // classes, 0644 to 0444.
    EXPECT_EQ(ModeOf(scratch / "file"), 0444);

    FS::SetWritable(file, true);
    EXPECT_EQ(FS::GetLockState(file), 1);
    EXPECT_TRUE(FS::IsWritable(file));
    // The superuser may write whatever the bits say, so only others get the
    // owner's write bit back.
    if (::geteuid() != 0)
    {
        EXPECT_EQ(ModeOf(scratch / "file") & 0200, 0200);
    }
}

TEST(PLinuxFileAttributes, PermissionsByClass)
{
    ScratchFolder scratch;
    WriteFile(scratch / "file", "x");
    const std::string native = scratch / "file";
    const GPathName file = P(native);
    // Set-user-ID, then 7 for the owner, 5 for the group and 0 for others, so each class gives a
    // different answer below.
    ASSERT_EQ(::chmod(native.c_str(), 04750), 0);

    bool read = false, write = false, execute = false;
    // Class 1 is the owner, 2 the group and 4 the others.
    FS::GetPermissions(file, 1, &read, &write, &execute);
    EXPECT_TRUE(read && write && execute);
    FS::GetPermissions(file, 2, &read, &write, &execute);
    EXPECT_TRUE(read && !write && execute);
    FS::GetPermissions(file, 4, &read, &write, &execute);
    EXPECT_TRUE(!read && !write && !execute);
    // A class outside the known bits grants nothing, and null is accepted for answers the caller
    // does not want.
    FS::GetPermissions(file, 16, &read, nullptr, nullptr);
    EXPECT_FALSE(read);

    // The current user owns the file: class 8 changes the owner triplet
    // only, and the set-user-ID bit stays.
    FS::SetPermissions(file, 8, true, false, false);
    EXPECT_EQ(ModeOf(native), 04450);
    FS::SetPermissions(file, 2 | 4, true, true, false);
    // Classes can be combined: read and write give 6 to the group and to others, while the owner
    // keeps 4.
    EXPECT_EQ(ModeOf(native), 04466);

    WriteFile(scratch / "copy", "y");
    FS::CopyPermissions(file, P(scratch / "copy"));
    EXPECT_EQ(ModeOf(scratch / "copy"), 04466);

    struct stat status;
    ASSERT_EQ(::stat(native.c_str(), &status), 0);
    EXPECT_EQ(FS::GetAccessClass(8, status), 1);
    EXPECT_EQ(FS::GetAccessClass(2 | 4, status), 2 | 4);
    // The status is changed in memory only. This tests the choice of class for foreign owners
    // without needing the right to change a file's owner.
    status.st_uid = ::geteuid() + 1;
    status.st_gid = ::getegid();
    EXPECT_EQ(FS::GetAccessClass(8, status), 2);
    status.st_gid = ::getegid() + 12345;
    // With neither user nor group matching, class 8 turns into 4. The explicit bit 1 passes
    // through unchanged.
    EXPECT_EQ(FS::GetAccessClass(8 | 1, status), 4 | 1);

    EXPECT_TRUE(FS::IsOwnedByCurrentUser(file));
    int user = -1, group = -1;
    FS::GetOwner(file, user, group);
    EXPECT_EQ(user, static_cast<int>(::geteuid()));
}

TEST(PLinuxFileAttributes, HiddenDatesAndFinderInformation)
{
    ScratchFolder scratch;
    WriteFile(scratch / ".dot", "x");
    WriteFile(scratch / "plain", "x");
    EXPECT_TRUE(FS::IsHidden(P(scratch / ".dot")));
    EXPECT_FALSE(FS::IsHidden(P(scratch / "plain")));
    FS::SetHidden(P(scratch / "plain"), true);
    // Hiding depends on the leading dot of the name, so SetHidden has no effect on a plain name.
    EXPECT_FALSE(FS::IsHidden(P(scratch / "plain")));
    EXPECT_EQ(ThrownMessageID([&] { FS::IsHidden(P(scratch / "missing")); }), 40010);

    const GPathName plain = P(scratch / "plain");
    const GDateTime when(13, 2, 2009, 23, 31, 30, true);
    FS::SetModificationDate(plain, when);
    struct stat status;
    ASSERT_EQ(::stat((scratch / "plain").c_str(), &status), 0);
    // 23:31:30 UTC on 13 February 2009 is second 1234567890 of the Unix epoch.
    EXPECT_EQ(status.st_mtim.tv_sec, 1234567890);
    GDateTime got;
    FS::GetModificationDate(plain, got);
    EXPECT_EQ(got, when);

    // Creation dates come from the birth time and cannot be set.
    GDateTime created;
    FS::GetCreationDate(plain, created);
    const GDateTime before = created;
    FS::SetCreationDate(plain, when);
    FS::GetCreationDate(plain, created);
    EXPECT_EQ(created, before);
    EXPECT_GE(created.GetYear(), 2020);
    EXPECT_EQ(ThrownMessageID([&] { FS::GetCreationDate(P(scratch / "missing"), created); }), 40278);
    EXPECT_EQ(ThrownMessageID([&] { FS::GetModificationDate(P(scratch / "missing"), created); }), 40278);

    // Starting at 1 shows that the zeros below are written by the call and not left over.
    uint32_t creator = 1, type = 1;
    FS::SetHFSCodes(plain, 0x4D414353, 0x62726F6B);
    FS::GetHFSCodes(plain, creator, type);
    EXPECT_EQ(creator, 0u);
    EXPECT_EQ(type, 0u);
    EXPECT_FALSE(FS::IsBeingCopied(plain));
}

TEST(PLinuxFileAttributes, SameFile)
{
    ScratchFolder scratch;
    WriteFile(scratch / "a", "same");
    WriteFile(scratch / "b", "same");
    ASSERT_EQ(::link((scratch / "a").c_str(), (scratch / "hard").c_str()), 0);
    // Equal contents, sizes and times leave only the file's identity to tell the copy from the
    // hard link.
    struct timespec times[2] = {{1000, 0}, {1000, 0}};
    ::utimensat(AT_FDCWD, (scratch / "a").c_str(), times, 0);
    ::utimensat(AT_FDCWD, (scratch / "b").c_str(), times, 0);
    EXPECT_TRUE(FS::IsSameFile(P(scratch / "a"), P(scratch / "hard")));
    EXPECT_FALSE(FS::IsSameFile(P(scratch / "a"), P(scratch / "b")));
    EXPECT_FALSE(FS::IsSameFile(P(scratch / "a"), P(scratch / "missing")));
}

TEST(PLinuxFileAttributes, InUseSeesOtherProcessesAndKeepsOwnLocks)
{
    ScratchFolder scratch;
    WriteFile(scratch / "file", "x");
    WriteFile(scratch / "mine", "x");
    const GPathName file = P(scratch / "file");
    EXPECT_FALSE(FS::IsInUse(file));
    {
        LockHolder holder(scratch / "file");
        EXPECT_TRUE(FS::IsInUse(file));
        EXPECT_TRUE(FS::IsLockedOrInUse(file));
    }
    EXPECT_FALSE(FS::IsInUse(file));

    // This process's own lock is not "in use by another", and asking must
    // not drop it.
    const int fd = ::open((scratch / "mine").c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(fd, F_SETLK, &lock), 0);
    // Confirms that the lock really blocks others before IsInUse is asked.
    EXPECT_FALSE(OtherProcessCanLock(scratch / "mine"));
    EXPECT_FALSE(FS::IsInUse(P(scratch / "mine")));
    // Closing any descriptor of a file drops all record locks the process holds on it. A check
    // that opened and closed the file here would therefore release the caller's lock.
    EXPECT_FALSE(OtherProcessCanLock(scratch / "mine"));
    ::close(fd);
    EXPECT_TRUE(OtherProcessCanLock(scratch / "mine"));
}
