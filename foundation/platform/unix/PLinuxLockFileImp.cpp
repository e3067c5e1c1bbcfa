#include "foundation/platform/unix/PLinuxLockFileImp.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include <boost/interprocess/detail/os_file_functions.hpp>
#include <boost/interprocess/exceptions.hpp>

#include "foundation/errors/GSimpleException.h"
#include "foundation/platform/linux/PLinuxFileSystemImp.h"

namespace ipc = boost::interprocess;

PLinuxLockFileImp::PLinuxLockFileImp(const GPathName& inPath) : mPath(inPath), mMode(0), mDescriptor(-1) {}

PLinuxLockFileImp::PLinuxLockFileImp(const PLinuxLockFileImp& inOther)
    : GLockFileImp(), mPath(inOther.mPath), mMode(0), mDescriptor(-1)
{
}

PLinuxLockFileImp::~PLinuxLockFileImp()
{
    CloseDescriptor();
}

void PLinuxLockFileImp::CloseDescriptor()
{
    if (mDescriptor != -1)
    {
        ::close(mDescriptor);
        mDescriptor = -1;
    }
}

bool PLinuxLockFileImp::TryLock(int inMode)
{
    if (mMode != 0)
        return false;

    PLinuxFileSystemImp::CheckAbsolute(mPath);
    if (!PLinuxFileSystemImp::FileExists(mPath))
        PLinuxFileSystemImp::CreateFile(mPath);

    const std::string native = mPath.GetNativeBytes();
    int descriptor;
    do
        descriptor = ::open(native.c_str(), O_RDWR | O_CLOEXEC);
    while (descriptor == -1 && errno == EINTR);
    if (descriptor == -1)
    {
        mMode = 0;
        throw GSimpleException(40092);
    }
    CloseDescriptor();
    mDescriptor = descriptor;

    if (inMode == 1 || inMode == 2)
    {
        bool acquired = false;
        bool ok;
        do
        {
            errno = 0;
            ok = inMode == 1 ? ipc::ipcdetail::try_acquire_file_lock_sharable(mDescriptor, acquired)
                             : ipc::ipcdetail::try_acquire_file_lock(mDescriptor, acquired);
        } while (!ok && errno == EINTR);
        if (!ok)
        {
            mMode = 0;
            throw GSimpleException(40092);
        }
        if (acquired)
            mMode = inMode;
    }
    else
    {
        mMode = 0;
    }
    return IsLocked(inMode);
}

void PLinuxLockFileImp::Unlock()
{
    if (mMode != 1 && mMode != 2)
        return;
    bool ok;
    do
    {
        errno = 0;
        ok = mMode == 1 ? ipc::ipcdetail::release_file_lock_sharable(mDescriptor)
                        : ipc::ipcdetail::release_file_lock(mDescriptor);
    } while (!ok && errno == EINTR);
    if (!ok)
    {
        ipc::error_info info(ipc::system_error_code());
        throw ipc::interprocess_exception(info);
    }
    mMode = 0;
}

bool PLinuxLockFileImp::IsLocked(int inMode)
{
    return mMode == inMode;
}
