#include "foundation/files/GLockFile.h"

#include <chrono>
#include <thread>

#include "foundation/errors/GMessageID.h"
#include "foundation/errors/GSimpleException.h"
#include "foundation/files/GFileSystem.h"
#include "foundation/files/GPathName.h"
#include "foundation/platform/linux/PLinuxLockFileImp.h"

GLockFile::GLockFile(const GPathName& inLockFile, int inMode, bool inWait)
    : mLocked(false), mImp(new PLinuxLockFileImp(inLockFile))
{
    try
    {
        mLocked = IsLockedImp(inMode);
        if (!mLocked)
        {
            mLocked = TryLockImp(inMode);
            while (inWait && !mLocked)
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(150));
                mLocked = TryLockImp(inMode);
            }
        }
    }
    catch (...)
    {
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

bool GLockFile::TryLockImp(int inMode)
{
    return mImp->TryLock(inMode);
}

void GLockFile::UnlockImp()
{
    mImp->Unlock();
}

bool GLockFile::IsLockedImp(int inMode)
{
    if (inMode == 1 && mImp->IsLocked(2))
        return true;
    return mImp->IsLocked(inMode);
}

void GLockFile::RemoveLockFile(GLockFileImp& inImp)
{
    if (inImp.IsLocked(1) || inImp.IsLocked(2))
        throw GSimpleException(GMessageID::kLockFileInUse);
    try
    {
        GFileSystem::DeleteFile(inImp.GetPathName());
    }
    catch (const GException&)
    {
    }
}
