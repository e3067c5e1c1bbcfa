#include "foundation/files/GAtomicFileOutStream.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/errors/GExceptionContextScope.h"
#include "foundation/files/GFileSystem.h"
#include "foundation/platform/unix/PUNIXFileImp.h"

namespace
{

const char* Native(const std::string& inBytes)
{
    return inBytes.c_str();
}

} // namespace

GAtomicFileOutStream::GAtomicFileOutStream(const GPathName& inTarget) : mTarget(inTarget), mDescriptor(-1)
{
    GFileSystem::CheckPath(mTarget);
    GExceptionContextScope scope(mTarget);
    const GPathName folder = mTarget.GetParent();
    if (!GFileSystem::FolderExists(folder))
        GFileSystem::CreateFolder(folder);

    const std::string target = mTarget.GetNativeBytes();
    std::string pattern = folder.GetNativeBytes();
    if (pattern.empty() || pattern.back() != '/')
        pattern += '/';
    pattern += '.';
    pattern += target.substr(target.rfind('/') + 1);
    pattern += ".XXXXXX";
    const int descriptor = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (descriptor == -1)
        PUNIXFileImp::ThrowError(errno);
    mDescriptor = descriptor;
    mTemporary = GPathName::FromNativeBytes(pattern);

    // The new file takes over the old one's permissions, so a rewrite never
    // changes who may read it.
    struct stat info;
    if (::stat(Native(target), &info) == 0 && S_ISREG(info.st_mode))
    {
        if (::fchmod(mDescriptor, info.st_mode & 07777) == -1)
        {
            const int error = errno;
            Discard();
            PUNIXFileImp::ThrowError(error);
        }
    }
}

GAtomicFileOutStream::~GAtomicFileOutStream()
{
    Discard();
}

void GAtomicFileOutStream::Discard()
{
    if (mDescriptor != -1)
    {
        ::close(mDescriptor);
        mDescriptor = -1;
        ::unlink(Native(mTemporary.GetNativeBytes()));
    }
}

int GAtomicFileOutStream::Write(const GBuffer& data)
{
    GExceptionContextScope scope(mTarget);
    if (mDescriptor == -1)
        PUNIXFileImp::ThrowError(EBADF);
    PUNIXFileImp::WriteAll(mDescriptor, data);
    return data.GetLength();
}

void GAtomicFileOutStream::Commit()
{
    GExceptionContextScope scope(mTarget);
    if (mDescriptor == -1)
        PUNIXFileImp::ThrowError(EBADF);
    int result;
    do
        result = ::fsync(mDescriptor);
    while (result == -1 && errno == EINTR);
    if (result == -1)
    {
        const int error = errno;
        Discard();
        PUNIXFileImp::ThrowError(error);
    }
    const int descriptor = mDescriptor;
    mDescriptor = -1;
    if (::close(descriptor) == -1 && errno != EINTR)
    {
        const int error = errno;
        ::unlink(Native(mTemporary.GetNativeBytes()));
        PUNIXFileImp::ThrowError(error);
    }
    if (::rename(Native(mTemporary.GetNativeBytes()), Native(mTarget.GetNativeBytes())) == -1)
    {
        const int error = errno;
        ::unlink(Native(mTemporary.GetNativeBytes()));
        PUNIXFileImp::ThrowError(error);
    }
    // The rename itself is durable only once the folder is on disk.
    const int folder =
        ::open(Native(mTarget.GetParent().GetNativeBytes()), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder != -1)
    {
        ::fsync(folder);
        ::close(folder);
    }
}

void GAtomicFileOutStream::WriteFile(const GPathName& inTarget, const GBuffer& inData)
{
    GAtomicFileOutStream stream(inTarget);
    stream.Write(inData);
    stream.Commit();
}
