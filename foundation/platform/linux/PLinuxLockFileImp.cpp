/*
 * Takes and releases a non-blocking lock on a file that TryLock creates when it is missing. The
 * mode field records what is held and gates both calls: TryLock refuses while a lock is held, and
 * Unlock does nothing without one. Record locks belong to the process, so they exclude other
 * processes, not other objects in this one.
 */
#include "foundation/platform/linux/PLinuxLockFileImp.h"

#include <cerrno>
#include <fcntl.h>

#include "foundation/errors/GMessageID.h"
#include "foundation/errors/GSimpleException.h"
#include "foundation/platform/linux/PLinuxFileSystemImp.h"
#include "foundation/platform/unix/PUNIXRetry.h"
#include "foundation/platform/unix/PUNIXSystemException.h"

namespace
{

// F_SETLK on the whole file; -1 with errno when the call fails.
int SetWholeFileLock(int descriptor, short type)
{
    // The zeroed start and length cover the file from its first byte to its end, however far it
    // grows.
    struct flock lock = {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    return PUNIXRetry(::fcntl, descriptor, F_SETLK, &lock);
}

} // namespace

PLinuxLockFileImp::PLinuxLockFileImp(const GPathName& path) : mPath(path) {}

PLinuxLockFileImp::PLinuxLockFileImp(const PLinuxLockFileImp& other) : GLockFileImp(), mPath(other.mPath) {}

bool PLinuxLockFileImp::TryLock(int mode)
{
    if (mMode != kUnlocked)
        return false;

    PLinuxFileSystemImp::CheckAbsolute(mPath);
    if (!PLinuxFileSystemImp::FileExists(mPath))
        PLinuxFileSystemImp::CreateFile(mPath);

    const std::string native = mPath.GetNativeBytes();
    // Read and write access are both requested because a shared lock needs a readable descriptor
    // and an exclusive one a writable descriptor.
    mDescriptor.Reset(PUNIXRetry(::open, native.c_str(), O_RDWR | O_CLOEXEC));
    if (!mDescriptor.IsValid())
        throw GSimpleException(GMessageID::kCouldNotLock);

    if (mode != kShared && mode != kExclusive)
        return IsLocked(mode);
    if (SetWholeFileLock(mDescriptor.Get(), mode == kShared ? F_RDLCK : F_WRLCK) == 0)
    {
        mMode = mode;
        return true;
    }
    // Another process holds a conflicting lock: no, without error.
    if (errno == EAGAIN || errno == EACCES)
        return false;
    throw GSimpleException(GMessageID::kCouldNotLock);
}

void PLinuxLockFileImp::Unlock()
{
    if (mMode == kUnlocked)
        return;
    if (SetWholeFileLock(mDescriptor.Get(), F_UNLCK) == -1)
        throw PUNIXSystemException(errno);
    // Reached only after a successful release; a failure leaves the mode as held. The descriptor
    // stays open until the next TryLock replaces it.
    mMode = kUnlocked;
}

bool PLinuxLockFileImp::IsLocked(int mode)
{
    return mMode == mode;
}
