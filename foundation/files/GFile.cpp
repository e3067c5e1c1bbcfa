#include "foundation/files/GFile.h"

#include "foundation/errors/GException.h"
#include "foundation/errors/GExceptionContextScope.h"
#include "foundation/files/GFileSystem.h"

GFile::GFile(const GPathName& inPath, bool inDeleteOnClose) : mPath(inPath), mDeleteOnClose(inDeleteOnClose)
{
}

GFile::~GFile()
{
    try
    {
        Close();
    }
    catch (const GException&)
    {
    }
    if (mDeleteOnClose)
    {
        try
        {
            GFileSystem::DeleteFile(mPath);
        }
        catch (const GException&)
        {
        }
    }
}

void GFile::OpenDescriptor(int inFlags)
{
    GExceptionContextScope scope(mPath);
    PUNIXFileImp::Open(mPath, inFlags);
}

void GFile::Open(int inFlags)
{
    if (mOpened)
        return;
    mFlags = inFlags;
    mWriteDeferred = (inFlags & (1 + 2 + 4 + 8 + 32)) == 1 + 2;
    OpenDescriptor(mWriteDeferred ? 1 : inFlags);
    mOpened = true;
}

void GFile::Close()
{
    PUNIXFileImp::Close();
}

void GFile::AfterReopen()
{
    // A new descriptor starts at offset 0.
    if (mPosition == -1)
    {
        mPosition = 0;
        mSeekPending = false;
    }
    else
    {
        mSeekPending = mPosition != 0;
    }
}

long long GFile::GetSize()
{
    if (mSize == -1)
    {
        GExceptionContextScope scope(mPath);
        mSize = PUNIXFileImp::GetSize(mPath);
    }
    return mSize;
}

long long GFile::GetCurrentSize()
{
    mSize = -1;
    return GetSize();
}

long long GFile::GetPosition()
{
    if (mPosition == -1)
    {
        GExceptionContextScope scope(mPath);
        mPosition = PUNIXFileImp::GetPosition();
        mSeekPending = false;
    }
    return mPosition;
}

void GFile::SetPosition(long long inPosition)
{
    if (inPosition != mPosition)
    {
        mPosition = inPosition;
        mSeekPending = true;
    }
}

void GFile::ApplyPendingSeek()
{
    if (mSeekPending)
    {
        GExceptionContextScope scope(mPath);
        PUNIXFileImp::Seek(mPosition);
        mSeekPending = false;
    }
}

void GFile::AdvancePosition(int inCount)
{
    if (mPosition == -1)
        mPosition = PUNIXFileImp::GetPosition();
    else
        mPosition += inCount;
}

int GFile::Read(GBuffer& outData, int inCount)
{
    outData.SetLength(0);
    if (inCount <= 0)
        return 0;
    GExceptionContextScope scope(mPath);
    ApplyPendingSeek();
    const int count = PUNIXFileImp::Read(outData, inCount);
    AdvancePosition(count);
    return count;
}

int GFile::Write(const GBuffer& inData)
{
    EnsureWriteAccess();
    if (inData.GetLength() == 0)
        return 0;
    GExceptionContextScope scope(mPath);
    ApplyPendingSeek();
    PUNIXFileImp::Write(inData);
    AdvancePosition(inData.GetLength());
    if (mSize != -1 && mSize < mPosition)
        mSize = mPosition;
    return inData.GetLength();
}

void GFile::SetSize(long long inSize)
{
    EnsureWriteAccess();
    GExceptionContextScope scope(mPath);
    PUNIXFileImp::Truncate(inSize);
    mSize = inSize;
    mPosition = -1;
    mSeekPending = false;
}

void GFile::Reopen(int inFlags)
{
    PUNIXFileImp::Close();
    OpenDescriptor(inFlags);
    AfterReopen();
}

void GFile::EnsureWriteAccess()
{
    if (!mWriteDeferred)
        return;
    // The position is asked before the descriptor goes.
    GetPosition();
    mWriteDeferred = false;
    try
    {
        OpenDescriptor(mFlags);
    }
    catch (...)
    {
        // Another process still reads the file. Go back to reading with a
        // shared lock, so that the file stays usable, and report the failure.
        mWriteDeferred = true;
        try
        {
            OpenDescriptor(1);
            AfterReopen();
        }
        catch (...)
        {
        }
        throw;
    }
    AfterReopen();
}

bool GFile::ReleaseWriteAccess()
{
    if (mWriteDeferred || !IsOpen() || (mFlags & (1 + 2 + 4 + 8 + 32)) != 1 + 2)
        return false;
    GetPosition();
    OpenDescriptor(1);
    mWriteDeferred = true;
    AfterReopen();
    return true;
}

void GFile::SetPath(const GPathName& inPath)
{
    if (inPath == mPath)
        return;
    const bool reopen = mOpened && IsOpen();
    if (reopen)
        GetPosition();
    PUNIXFileImp::Close();
    mPath = inPath;
    mSize = -1;
    if (reopen)
    {
        OpenDescriptor(mWriteDeferred ? 1 : mFlags);
        AfterReopen();
    }
}

void GFile::Lock(long long inStart, long long inLength, bool inLock)
{
    GExceptionContextScope scope(mPath);
    PUNIXFileImp::Lock(inStart, inLength, inLock);
}
