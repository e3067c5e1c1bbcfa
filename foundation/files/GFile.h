#pragma once

#include <mutex>

#include "foundation/core/GBuffer.h"
#include "foundation/files/GPathName.h"
#include "foundation/platform/unix/PUNIXFileImp.h"

// One file, opened once with a set of access and lock flags (OpenFlags:
// kRead | kWrite, ...; other bits are ignored), with a cached position and
// size.
//
// Record locks belong to the process: a file open for writing cannot be opened
// by another process, a file open for reading cannot be opened for writing by
// another process, unless the shared flags are used. A file opened for reading
// and writing (without create, truncate or shared write) stays read-only with
// a shared lock until its first write.
class GFile : public PUNIXFileImp
{
public:
    explicit GFile(const GPathName& path, bool deleteOnClose = false);
    ~GFile();

    GFile(const GFile&) = delete;
    GFile& operator=(const GFile&) = delete;

    // Does nothing when Open ran before, also after Close.
    void Open(int flags);
    void Close();

    long long GetSize();
    // The size the file has now, asked of the system again.
    long long GetCurrentSize();
    long long GetPosition();
    // Only remembered; the descriptor moves on the next read or write.
    void SetPosition(long long position);

    // Returns the count read, 0 at the end of the file.
    int Read(GBuffer& outData, int count);
    int Write(const GBuffer& data);
    void SetSize(long long size);

    void Reopen(int flags);
    void EnsureWriteAccess();
    bool ReleaseWriteAccess();
    void SetPath(const GPathName& path);
    void Lock(long long start, long long length, bool lock);

    const GPathName& GetPath() const { return mPath; }
    std::mutex& GetMutex() { return mMutex; }

private:
    static bool IsDeferredWrite(int flags);
    void OpenDescriptor(int flags);
    void AfterReopen();
    void ApplyPendingSeek();
    void AdvancePosition(int count);

    GPathName mPath;
    bool mWriteDeferred = false;
    int mFlags = 0;
    bool mDeleteOnClose;
    bool mOpened = false;
    bool mSeekPending = false;
    long long mPosition = 0;
    long long mSize = -1;
    std::mutex mMutex;
};
