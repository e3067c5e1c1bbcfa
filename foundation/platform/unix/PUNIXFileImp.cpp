#include "foundation/platform/unix/PUNIXFileImp.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/errors/GCustomException.h"
#include "foundation/files/GFileSystem.h"
#include "foundation/files/GPathName.h"
#include "foundation/platform/unix/PUNIXSystemException.h"

namespace
{

// Classified as a failed system call, with a text of its own.
constexpr int kNotRegularFileID = 40074;

bool LocksUnsupported(int inError)
{
    return inError == EOPNOTSUPP || inError == ENOTSUP || inError == ENOLCK || inError == ENOSYS;
}

} // namespace

PUNIXFileImp::~PUNIXFileImp()
{
    if (mDescriptor != -1)
        ::close(mDescriptor);
}

void PUNIXFileImp::ThrowError(int inErrorNumber)
{
    if (inErrorNumber != 0)
        throw PUNIXSystemException(inErrorNumber);
}

void PUNIXFileImp::Open(const GPathName& inPath, int inFlags)
{
    const bool read = (inFlags & 1) != 0;
    const bool write = (inFlags & 2) != 0;
    const bool truncate = (inFlags & 8) != 0;

    int mode = O_RDONLY;
    if (read && (write || truncate))
        mode = O_RDWR;
    else if (write)
        mode = O_WRONLY;
    mode |= O_CLOEXEC;
    if (mRegularOnly)
        mode |= O_NONBLOCK;

    if (inFlags & 4)
    {
        const GPathName parent = inPath.GetParent();
        if (!GFileSystem::FolderExists(parent))
            GFileSystem::CreateFolder(parent);
        mode |= O_CREAT;
    }

    // Truncation waits until the lock is held: a file that another process
    // has locked must not be emptied by an open that then fails.
    const std::string native = inPath.GetNativeBytes();
    int descriptor;
    do
        descriptor = ::open(native.c_str(), mode, 0600);
    while (descriptor == -1 && errno == EINTR);
    if (descriptor == -1)
        ThrowError(errno);
    if (mRegularOnly)
        CheckRegularFile(descriptor);

    const int previous = mDescriptor;
    mDescriptor = descriptor;
    if (previous != -1 && ::close(previous) == -1 && errno != EINTR)
        ThrowError(errno);

    short lockType = -1;
    if (write && !(inFlags & 32))
        lockType = F_WRLCK;
    else if (read && !(inFlags & 16))
        lockType = F_RDLCK;
    if (lockType != -1)
    {
        struct flock lock = {};
        lock.l_type = lockType;
        lock.l_whence = SEEK_SET;
        int result;
        do
            result = ::fcntl(mDescriptor, F_SETLK, &lock);
        while (result == -1 && errno == EINTR);
        if (result == -1 && !LocksUnsupported(errno))
        {
            const int error = errno;
            ::close(mDescriptor);
            mDescriptor = -1;
            ThrowError(error);
        }
    }

    if (truncate && ::ftruncate(mDescriptor, 0) == -1)
        ThrowError(errno);
}

void PUNIXFileImp::CheckRegularFile(int inDescriptor)
{
    struct stat info;
    int error = 0;
    if (::fstat(inDescriptor, &info) == -1)
        error = errno;
    else if (!S_ISREG(info.st_mode))
        error = -1;
    else
    {
        const int flags = ::fcntl(inDescriptor, F_GETFL);
        if (flags == -1 || ::fcntl(inDescriptor, F_SETFL, flags & ~O_NONBLOCK) == -1)
            error = errno;
    }
    if (error == 0)
        return;
    ::close(inDescriptor);
    if (error == -1)
        throw GCustomException(kNotRegularFileID, "Not a regular file: only plain files are read");
    ThrowError(error);
}

void PUNIXFileImp::Close()
{
    if (mDescriptor == -1)
        return;
    const int descriptor = mDescriptor;
    mDescriptor = -1;
    if (::close(descriptor) == -1 && errno != EINTR)
        ThrowError(errno);
}

long long PUNIXFileImp::GetSize(const GPathName& inPath) const
{
    struct stat info;
    if (mDescriptor == -1)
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
    if (::fstat(mDescriptor, &info) == -1)
        ThrowError(errno);
    return info.st_size;
}

long long PUNIXFileImp::GetPosition() const
{
    const off_t position = ::lseek(mDescriptor, 0, SEEK_CUR);
    if (position == -1)
        ThrowError(errno);
    return position;
}

void PUNIXFileImp::Seek(long long inPosition)
{
    if (::lseek(mDescriptor, static_cast<off_t>(inPosition), SEEK_SET) == -1)
        ThrowError(errno);
}

int PUNIXFileImp::Read(GBuffer& outData, int inCount)
{
    outData.SetLength(inCount);
    ssize_t count;
    do
        count = ::read(mDescriptor, outData.GetWritableCString(), static_cast<size_t>(inCount));
    while (count == -1 && errno == EINTR);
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
    WriteAll(mDescriptor, inData);
}

void PUNIXFileImp::WriteAll(int inDescriptor, const GBuffer& inData)
{
    // A short write (a full disk, a signal) must not silently drop the tail.
    const char* data = inData.GetData();
    size_t remaining = static_cast<size_t>(inData.GetLength());
    while (remaining > 0)
    {
        const ssize_t count = ::write(inDescriptor, data, remaining);
        if (count == -1)
        {
            if (errno == EINTR)
                continue;
            ThrowError(errno);
            return;
        }
        data += count;
        remaining -= static_cast<size_t>(count);
    }
}

void PUNIXFileImp::Truncate(long long inSize)
{
    int result;
    do
        result = ::ftruncate(mDescriptor, static_cast<off_t>(inSize));
    while (result == -1 && errno == EINTR);
    if (result == -1)
        ThrowError(errno);
}

void PUNIXFileImp::Lock(long long inStart, long long inLength, bool inLock)
{
    struct flock lock = {};
    lock.l_type = inLock ? F_WRLCK : F_UNLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = static_cast<off_t>(inStart);
    lock.l_len = static_cast<off_t>(inLength);
    int result;
    do
        result = ::fcntl(mDescriptor, F_SETLK, &lock);
    while (result == -1 && errno == EINTR);
    if (result == -1)
        ThrowError(errno);
}
