/*
 * Layers a remembered position, a cached size and delayed write access over the descriptor calls
 * of PUNIXFileImp. SetPosition only notes an offset; Read and Write first apply the pending seek,
 * then advance the note by the bytes moved. In mPosition and mSize, -1 means unknown and makes the
 * next query ask the system. Code that swaps the descriptor, such as EnsureWriteAccess or SetPath,
 * must call AfterReopen, because the new descriptor has lost the old offset. GFile does not take
 * mMutex itself; callers that share a file lock it around positioning and reading together.
 */
#include "foundation/files/GFile.h"

#include "foundation/errors/GException.h"
#include "foundation/errors/GExceptionContextScope.h"
#include "foundation/files/GFileSystem.h"

GFile::GFile(const GPathName& path, bool deleteOnClose) : mPath(path), mDeleteOnClose(deleteOnClose) {}

GFile::~GFile()
{
    // Closing and deleting have separate try blocks, so a failed close does not stop the delete,
    // and no GException leaves the destructor.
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

// Read and write without create, truncate or shared write: the file stays
// read-only with a shared lock until its first write.
bool GFile::IsDeferredWrite(int flags)
{
    return (flags & (kRead | kWrite | kCreate | kTruncate | kSharedWrite)) == (kRead | kWrite);
}

void GFile::OpenDescriptor(int flags)
{
    GExceptionContextScope scope(mPath);
    PUNIXFileImp::Open(mPath, flags);
}

void GFile::Open(int flags)
{
    if (mOpened)
        return;
    mFlags = flags;
    mWriteDeferred = IsDeferredWrite(flags);
    OpenDescriptor(mWriteDeferred ? kRead : flags);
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
        // With a noted position of 4096 the next read or write seeks there first; 0 already
        // matches the new descriptor.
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

void GFile::SetPosition(long long position)
{
    if (position != mPosition)
    {
        mPosition = position;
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

void GFile::AdvancePosition(int count)
{
    if (mPosition == -1)
        mPosition = PUNIXFileImp::GetPosition();
    else
        mPosition += count;
}

int GFile::Read(GBuffer& outData, int count)
{
    outData.SetLength(0);
    if (count <= 0)
        return 0;
    GExceptionContextScope scope(mPath);
    ApplyPendingSeek();
    const int got = PUNIXFileImp::Read(outData, count);
    AdvancePosition(got);
    return got;
}

int GFile::Write(const GBuffer& data)
{
    // This runs before the length test, so even an empty write claims write access.
    EnsureWriteAccess();
    if (data.GetLength() == 0)
        return 0;
    GExceptionContextScope scope(mPath);
    ApplyPendingSeek();
    PUNIXFileImp::Write(data);
    AdvancePosition(data.GetLength());
    // A known size only grows here: with size 100, a write ending at 90 leaves 100 and one ending
    // at 120 makes it 120.
    if (mSize != -1 && mSize < mPosition)
        mSize = mPosition;
    return data.GetLength();
}

void GFile::SetSize(long long size)
{
    EnsureWriteAccess();
    GExceptionContextScope scope(mPath);
    PUNIXFileImp::Truncate(size);
    mSize = size;
    // The position becomes unknown, so the next query takes it from the descriptor.
    mPosition = -1;
    mSeekPending = false;
}

void GFile::Reopen(int flags)
{
    PUNIXFileImp::Close();
    OpenDescriptor(flags);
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
            OpenDescriptor(kRead);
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
    // Only a file opened in the deferrable mode, and already switched to writing, can go back to
    // the shared lock.
    if (mWriteDeferred || !IsOpen() || !IsDeferredWrite(mFlags))
        return false;
    GetPosition();
    OpenDescriptor(kRead);
    mWriteDeferred = true;
    AfterReopen();
    return true;
}

void GFile::SetPath(const GPathName& path)
{
    if (path == mPath)
        return;
    const bool reopen = mOpened && IsOpen();
    if (reopen)
        GetPosition();
    PUNIXFileImp::Close();
    mPath = path;
    // The cached size belonged to the old path.
    mSize = -1;
    if (reopen)
    {
        OpenDescriptor(mWriteDeferred ? kRead : mFlags);
        AfterReopen();
    }
}

void GFile::Lock(long long start, long long length, bool lock)
{
    GExceptionContextScope scope(mPath);
    PUNIXFileImp::Lock(start, length, lock);
}
