/*
 * Opens, locks, reads, writes and truncates one file through its descriptor and turns failing
 * system calls into exceptions. Open does its work in a fixed order: it opens the new descriptor,
 * checks it if asked, swaps it in, takes the lock and truncates last. The other file operations
 * then act on the shared mDescriptor, and reads and writes move the same kernel file position that
 * GetPosition and Seek use.
 */
#include "foundation/platform/unix/PUNIXFileImp.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "foundation/errors/GCustomException.h"
#include "foundation/errors/GMessageID.h"
#include "foundation/platform/linux/PLinuxFileSystemImp.h"
#include "foundation/files/GPathName.h"
#include "foundation/platform/unix/PUNIXRetry.h"
#include "foundation/platform/unix/PUNIXSystemException.h"
#include "foundation/platform/unix/PUNIXWriteAll.h"

namespace
{

// Errors saying that record locks are not available here, as opposed to a conflicting lock (EACCES
// or EAGAIN). Open goes on unlocked for these, while Lock throws for them too.
bool LocksUnsupported(int error)
{
    return error == EOPNOTSUPP || error == ENOTSUP || error == ENOLCK || error == ENOSYS;
}

} // namespace

void PUNIXFileImp::ThrowError(int errorNumber)
{
    if (errorNumber != 0)
        throw PUNIXSystemException(errorNumber);
}

void PUNIXFileImp::Open(const GPathName& path, int flags)
{
    const bool read = (flags & kRead) != 0;
    const bool write = (flags & kWrite) != 0;
    const bool truncate = (flags & kTruncate) != 0;

    // Truncation needs a writable descriptor, so kRead with kTruncate (1 + 8 = 9) opens O_RDWR
    // even without kWrite.
    int mode = O_RDONLY;
    if (read && (write || truncate))
        mode = O_RDWR;
    else if (write)
        mode = O_WRONLY;
    mode |= O_CLOEXEC;
    // Without O_NONBLOCK, opening a FIFO for reading would wait for a writer before its type could
    // be checked.
    if (mRegularOnly)
        mode |= O_NONBLOCK;

    if (flags & kCreate)
    {
        const GPathName parent = path.GetParent();
        PLinuxFileSystemImp::CheckAbsolute(parent);
        if (!PLinuxFileSystemImp::FolderExists(parent))
            PLinuxFileSystemImp::CreateFolder(parent);
        mode |= O_CREAT;
    }

    // Truncation waits until the lock is held: a file that another process
    // has locked must not be emptied by an open that then fails.
    const std::string native = path.GetNativeBytes();
    PUNIXFileDescriptor descriptor(PUNIXRetry(::open, native.c_str(), mode, 0600));
    if (!descriptor.IsValid())
        ThrowError(errno);
    if (mRegularOnly)
        CheckRegularFile(descriptor);

    // The old descriptor moves into the local and is closed before the lock is taken. Closing any
    // descriptor of a file drops the process's record locks on it, so closing later could lose the
    // new lock when both are the same file.
    std::swap(mDescriptor, descriptor);
    ThrowError(descriptor.Close());

    // Write access decides first. kRead + kWrite + kSharedWrite (35) skips the write lock but
    // still takes a read lock, because kSharedRead is not set.
    short lockType = -1;
    if (write && !(flags & kSharedWrite))
        lockType = F_WRLCK;
    else if (read && !(flags & kSharedRead))
        lockType = F_RDLCK;
    if (lockType != -1)
    {
        // The zeroed l_start and l_len cover the file from its first byte to its end, however far
        // it grows.
        struct flock lock = {};
        lock.l_type = lockType;
        lock.l_whence = SEEK_SET;
        if (PUNIXRetry(::fcntl, mDescriptor.Get(), F_SETLK, &lock) == -1 && !LocksUnsupported(errno))
        {
            // Close may change errno, so the lock's error is kept first.
            const int error = errno;
            mDescriptor.Close();
            ThrowError(error);
        }
    }

    if (truncate && ::ftruncate(mDescriptor.Get(), 0) == -1)
        ThrowError(errno);
}

void PUNIXFileImp::CheckRegularFile(const PUNIXFileDescriptor& descriptor)
{
    struct stat info;
    if (::fstat(descriptor.Get(), &info) == -1)
        ThrowError(errno);
    // Classified as a failed system call, with a text of its own.
    if (!S_ISREG(info.st_mode))
        throw GCustomException(GMessageID::kUNIXSystemError, "Not a regular file: only plain files are read");
    const int flags = ::fcntl(descriptor.Get(), F_GETFL);
    if (flags == -1 || ::fcntl(descriptor.Get(), F_SETFL, flags & ~O_NONBLOCK) == -1)
        ThrowError(errno);
}

void PUNIXFileImp::Close()
{
    ThrowError(mDescriptor.Close());
}

long long PUNIXFileImp::GetSize(const GPathName& path) const
{
    struct stat info;
    if (!mDescriptor.IsValid())
    {
        if (::stat(path.GetNativeBytes().c_str(), &info) == -1)
        {
            // Only absence gives -1; other failures, such as a denied folder, throw.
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

void PUNIXFileImp::Seek(long long position)
{
    if (::lseek(mDescriptor.Get(), static_cast<off_t>(position), SEEK_SET) == -1)
        ThrowError(errno);
}

int PUNIXFileImp::Read(GBuffer& outData, int count)
{
    // The buffer is sized first so that read can fill it in place, then cut to what arrived: count
    // 100 with 30 bytes left ends at length 30.
    outData.SetLength(count);
    const ssize_t got =
        PUNIXRetry(::read, mDescriptor.Get(), outData.GetWritableCString(), static_cast<size_t>(count));
    if (got == -1)
    {
        const int error = errno;
        outData.SetLength(0);
        ThrowError(error);
        return 0;
    }
    outData.SetLength(static_cast<int>(got));
    return static_cast<int>(got);
}

void PUNIXFileImp::Write(const GBuffer& data)
{
    WriteAll(mDescriptor.Get(), data);
}

void PUNIXFileImp::WriteAll(int descriptor, const GBuffer& data)
{
    ThrowError(PUNIXWriteAll(descriptor, data.GetData(), static_cast<size_t>(data.GetLength())));
}

void PUNIXFileImp::Truncate(long long size)
{
    if (PUNIXRetry(::ftruncate, mDescriptor.Get(), static_cast<off_t>(size)) == -1)
        ThrowError(errno);
}

void PUNIXFileImp::Lock(long long start, long long length, bool lock)
{
    struct flock range = {};
    range.l_type = lock ? F_WRLCK : F_UNLCK;
    range.l_whence = SEEK_SET;
    range.l_start = static_cast<off_t>(start);
    range.l_len = static_cast<off_t>(length);
    if (PUNIXRetry(::fcntl, mDescriptor.Get(), F_SETLK, &range) == -1)
        ThrowError(errno);
}
