/*
 * Takes a lock through a PLinuxLockFileImp that each object owns, and gives it up on Unlock or
 * destruction. Without wait the constructor tries once and may end without the lock, so callers
 * must check IsLocked.
 */
#include "foundation/files/GLockFile.h"

#include <chrono>
#include <thread>

#include "foundation/errors/GMessageID.h"
#include "foundation/errors/GSimpleException.h"
#include "foundation/files/GFileSystem.h"
#include "foundation/files/GPathName.h"
#include "foundation/platform/linux/PLinuxLockFileImp.h"

GLockFile::GLockFile(const GPathName& lockFile, int mode, bool wait)
    : mLocked(false), mImp(new PLinuxLockFileImp(lockFile))
{
    try
    {
        mLocked = IsLockedImp(mode);
        if (!mLocked)
        {
            mLocked = TryLockImp(mode);
            while (wait && !mLocked)
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(150));
                mLocked = TryLockImp(mode);
            }
        }
    }
    catch (...)
    {
        // The destructor does not run when a constructor throws, so the part has to be deleted
        // here.
        delete mImp;
        throw;
    }
}

GLockFile::~GLockFile()
{
    if (mLocked)
    {
        try
        {
            mImp->Unlock();
        }
        catch (...)
        {
            // Closing the descriptor below releases the lock anyway.
        }
    }
    delete mImp;
}

void GLockFile::Unlock()
{
    if (mLocked)
    {
        mImp->Unlock();
        mLocked = false;
    }
}

const GPathName& GLockFile::GetPathName() const
{
    return mImp->GetPathName();
}

bool GLockFile::TryLockImp(int mode)
{
    return mImp->TryLock(mode);
}

void GLockFile::UnlockImp()
{
    mImp->Unlock();
}

bool GLockFile::IsLockedImp(int mode)
{
    // An exclusive lock also satisfies a request for a shared one.
    if (mode == 1 && mImp->IsLocked(2))
        return true;
    return mImp->IsLocked(mode);
}

void GLockFile::RemoveLockFile(GLockFileImp& imp)
{
    if (imp.IsLocked(1) || imp.IsLocked(2))
        throw GSimpleException(GMessageID::kLockFileInUse);
    try
    {
        // A failed deletion is ignored when it throws a GException; only a lock still held is
        // reported to the caller.
        GFileSystem::DeleteFile(imp.GetPathName());
    }
    catch (const GException&)
    {
    }
}
