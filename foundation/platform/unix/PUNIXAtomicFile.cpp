#include "foundation/platform/unix/PUNIXAtomicFile.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/platform/unix/PUNIXRetry.h"
#include "foundation/platform/unix/PUNIXSystemException.h"
#include "foundation/platform/unix/PUNIXWriteAll.h"

namespace
{

std::string ParentOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

} // namespace

PUNIXAtomicFile::PUNIXAtomicFile(const std::string& target) : mTarget(target)
{
    std::string pattern = ParentOf(target);
    if (pattern.back() != '/')
        pattern += '/';
    pattern += '.';
    pattern += target.substr(target.rfind('/') + 1);
    pattern += ".XXXXXX";
    mDescriptor.Reset(::mkostemp(pattern.data(), O_CLOEXEC));
    if (!mDescriptor.IsValid())
        throw PUNIXSystemException(errno);
    mTemporary = pattern;

    // A rewrite never changes who may read the file.
    struct stat info;
    if (::stat(target.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        ::fchmod(mDescriptor.Get(), info.st_mode & 07777) == -1)
    {
        const int error = errno;
        Discard();
        throw PUNIXSystemException(error);
    }
}

PUNIXAtomicFile::~PUNIXAtomicFile()
{
    Discard();
}

void PUNIXAtomicFile::Discard()
{
    if (mDescriptor.IsValid())
    {
        mDescriptor.Close();
        ::unlink(mTemporary.c_str());
    }
}

void PUNIXAtomicFile::Write(const char* data, std::size_t length)
{
    if (!mDescriptor.IsValid())
        throw PUNIXSystemException(EBADF);
    if (const int error = PUNIXWriteAll(mDescriptor.Get(), data, length))
        throw PUNIXSystemException(error);
}

void PUNIXAtomicFile::Commit()
{
    if (!mDescriptor.IsValid())
        throw PUNIXSystemException(EBADF);
    int error = 0;
    if (PUNIXRetry(::fsync, mDescriptor.Get()) == -1)
        error = errno;
    if (const int closeError = mDescriptor.Close(); error == 0)
        error = closeError;
    if (error == 0 && ::rename(mTemporary.c_str(), mTarget.c_str()) == -1)
        error = errno;
    if (error != 0)
    {
        ::unlink(mTemporary.c_str());
        throw PUNIXSystemException(error);
    }
    // The rename itself is durable only once the folder is on disk.
    PUNIXFileDescriptor folder(
        PUNIXRetry(::open, ParentOf(mTarget).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.IsValid())
        ::fsync(folder.Get());
}
