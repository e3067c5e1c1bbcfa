/*
 * Reads a file whole, rewrites it under a lock or appends to it. All three go through the private
 * Open, which refuses links and anything but a regular file; Write then uses the descriptor that
 * Open left in mDescriptor.
 */
#include "foundation/platform/unix/PUNIXPrivateFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/errors/GMessageID.h"
#include "foundation/errors/GSimpleException.h"
#include "foundation/platform/unix/PUNIXRetry.h"
#include "foundation/platform/unix/PUNIXSystemException.h"
#include "foundation/platform/unix/PUNIXWriteAll.h"

int PUNIXPrivateFile::Open(const std::string& path, int flags)
{
    // O_NOFOLLOW makes a link as the last path component fail, and O_NONBLOCK keeps a FIFO from
    // holding up the open before fstat can turn it down.
    mDescriptor.Reset(PUNIXRetry(::open, path.c_str(), flags | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600));
    if (!mDescriptor.IsValid())
        return errno;
    struct stat status;
    if (::fstat(mDescriptor.Get(), &status) != 0 || !S_ISREG(status.st_mode))
    {
        mDescriptor.Close();
        return EINVAL;
    }
    return 0;
}

bool PUNIXPrivateFile::ReadAll(const std::string& path, GBuffer& content, long long maxBytes)
{
    PUNIXPrivateFile file;
    if (const int error = file.Open(path, O_RDONLY))
    {
        if (error == ENOENT || error == ENOTDIR)
            return false;
        throw PUNIXSystemException(error);
    }
    char chunk[4096];
    for (;;)
    {
        const ssize_t got = PUNIXRetry(::read, file.mDescriptor.Get(), chunk, sizeof(chunk));
        if (got < 0)
            throw PUNIXSystemException(errno);
        if (got == 0)
            return true;
        // Chunks are added to whatever content already holds, and that counts towards the limit.
        // With maxBytes 5000 and empty content, 4096 + 904 bytes pass and one more throws.
        content.Append(chunk, static_cast<int>(got));
        if (maxBytes >= 0 && content.GetLength() > maxBytes)
            throw GSimpleException(GMessageID::kFileTooLarge);
    }
}

bool PUNIXPrivateFile::Exists(const std::string& path)
{
    struct stat status;
    // A link whose target is missing counts too, since lstat does not follow it.
    return ::lstat(path.c_str(), &status) == 0;
}

void PUNIXPrivateFile::OpenLocked(const std::string& path)
{
    if (const int error = Open(path, O_WRONLY | O_CREAT))
        throw PUNIXSystemException(error);
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    // Emptied only once it is ours.
    const int locked = PUNIXRetry(::fcntl, mDescriptor.Get(), F_SETLK, &lock);
    // ENOLCK is let through, so the file is then emptied and used without a lock.
    if ((locked == -1 && errno != ENOLCK) || ::ftruncate(mDescriptor.Get(), 0) != 0)
    {
        const int error = errno;
        mDescriptor.Close();
        throw PUNIXSystemException(error);
    }
}

bool PUNIXPrivateFile::OpenAppend(const std::string& path)
{
    return Open(path, O_WRONLY | O_CREAT | O_APPEND) == 0;
}

int PUNIXPrivateFile::Write(const char* data, std::size_t length)
{
    if (!mDescriptor.IsValid())
        return EBADF;
    return PUNIXWriteAll(mDescriptor.Get(), data, length);
}
