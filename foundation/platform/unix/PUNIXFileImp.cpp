#include "foundation/platform/unix/PUNIXFileImp.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "foundation/files/GFileSystem.h"
#include "foundation/files/GPathName.h"
#include "foundation/platform/unix/PUNIXRetry.h"
#include "foundation/platform/unix/PUNIXSystemException.h"
#include "foundation/platform/unix/PUNIXWriteAll.h"

namespace
{

bool LocksUnsupported(int inError)
{
    return inError == EOPNOTSUPP || inError == ENOTSUP || inError == ENOLCK || inError == ENOSYS;
}

} // namespace

void PUNIXFileImp::ThrowError(int inErrorNumber)
{
    if (inErrorNumber != 0)
        throw PUNIXSystemException(inErrorNumber);
}

void PUNIXFileImp::Open(const GPathName& inPath, int inFlags)
{
    const bool read = (inFlags & kRead) != 0;
    const bool write = (inFlags & kWrite) != 0;
    const bool truncate = (inFlags & kTruncate) != 0;

    int mode = O_RDONLY;
    if (read && (write || truncate))
        mode = O_RDWR;
    else if (write)
        mode = O_WRONLY;
    mode |= O_CLOEXEC;

    if (inFlags & kCreate)
    {
        const GPathName parent = inPath.GetParent();
        if (!GFileSystem::FolderExists(parent))
            GFileSystem::CreateFolder(parent);
        mode |= O_CREAT;
    }

    // Truncation waits until the lock is held: a file that another process
    // has locked must not be emptied by an open that then fails.
    const std::string native = inPath.GetNativeBytes();
    PUNIXFileDescriptor descriptor(PUNIXRetry(::open, native.c_str(), mode, 0600));
    if (!descriptor.IsValid())
        ThrowError(errno);

    std::swap(mDescriptor, descriptor);
    ThrowError(descriptor.Close());

    short lockType = -1;
    if (write && !(inFlags & kSharedWrite))
        lockType = F_WRLCK;
    else if (read && !(inFlags & kSharedRead))
        lockType = F_RDLCK;
    if (lockType != -1)
    {
        struct flock lock = {};
        lock.l_type = lockType;
        lock.l_whence = SEEK_SET;
        if (PUNIXRetry(::fcntl, mDescriptor.Get(), F_SETLK, &lock) == -1 && !LocksUnsupported(errno))
        {
            const int error = errno;
            mDescriptor.Close();
            ThrowError(error);
        }
    }

    if (truncate && ::ftruncate(mDescriptor.Get(), 0) == -1)
        ThrowError(errno);
}

void PUNIXFileImp::Close()
{
    ThrowError(mDescriptor.Close());
}

long long PUNIXFileImp::GetSize(const GPathName& inPath) const
{
    struct stat info;
    if (!mDescriptor.IsValid())
    {
        if (::stat(inPath.GetNativeBytes().c_str(), &info) == -1)
        {
            if (errno == ENOENT || errno == ENOTDIR)
                return -1;
            ThrowError(errno);
            return -1;
        }
        return info.st_size;
    }
    if (::fstat(mDescriptor.Get(), &info) == -1)
        ThrowError(errno);
    return info.st_size;
}

long long PUNIXFileImp::GetPosition() const
{
    const off_t position = ::lseek(mDescriptor.Get(), 0, SEEK_CUR);
    if (position == -1)
        ThrowError(errno);
    return position;
}

void PUNIXFileImp::Seek(long long inPosition)
{
    if (::lseek(mDescriptor.Get(), static_cast<off_t>(inPosition), SEEK_SET) == -1)
        ThrowError(errno);
}

int PUNIXFileImp::Read(GBuffer& outData, int inCount)
{
    outData.SetLength(inCount);
    const ssize_t count =
        PUNIXRetry(::read, mDescriptor.Get(), outData.GetWritableCString(), static_cast<size_t>(inCount));
    if (count == -1)
    {
        const int error = errno;
        outData.SetLength(0);
        ThrowError(error);
        return 0;
    }
    outData.SetLength(static_cast<int>(count));
    return static_cast<int>(count);
}

void PUNIXFileImp::Write(const GBuffer& inData)
{
    WriteAll(mDescriptor.Get(), inData);
}

void PUNIXFileImp::WriteAll(int inDescriptor, const GBuffer& inData)
{
    ThrowError(PUNIXWriteAll(inDescriptor, inData.GetData(), static_cast<size_t>(inData.GetLength())));
}

void PUNIXFileImp::Truncate(long long inSize)
{
    if (PUNIXRetry(::ftruncate, mDescriptor.Get(), static_cast<off_t>(inSize)) == -1)
        ThrowError(errno);
}

void PUNIXFileImp::Lock(long long inStart, long long inLength, bool inLock)
{
    struct flock lock = {};
    lock.l_type = inLock ? F_WRLCK : F_UNLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = static_cast<off_t>(inStart);
    lock.l_len = static_cast<off_t>(inLength);
    if (PUNIXRetry(::fcntl, mDescriptor.Get(), F_SETLK, &lock) == -1)
        ThrowError(errno);
}
