#pragma once

#include "foundation/core/GBuffer.h"
#include "foundation/platform/unix/PUNIXFileDescriptor.h"

class GPathName;

// The descriptor of an open file and the system calls on it. Every failing
// call throws PUNIXSystemException with the error number.
class PUNIXFileImp
{
public:
    // Open flags; the values are the ones callers have always passed.
    enum OpenFlags : int
    {
        kRead = 1,
        kWrite = 2,
        kCreate = 4, // mode 0600, missing parent folder created
        kTruncate = 8,
        kSharedRead = 16,
        kSharedWrite = 32,
    };

    PUNIXFileImp() = default;
    PUNIXFileImp(const PUNIXFileImp&) = delete;
    PUNIXFileImp& operator=(const PUNIXFileImp&) = delete;
    ~PUNIXFileImp() = default;

    bool IsOpen() const { return mDescriptor.IsValid(); }
    int GetDescriptor() const { return mDescriptor.Get(); }

    // Opens with OpenFlags and takes the whole-file
    // record lock they call for. A descriptor open before is closed once
    // the new one is open.
    void Open(const GPathName& path, int flags);
    // From now on Open refuses anything but a regular file (a FIFO, a device,
    // a folder), and never blocks in open on one.
    void SetRegularFilesOnly(bool only) { mRegularOnly = only; }
    void Close();

    // The file's size: from the descriptor when open, else by path (-1 for
    // a missing file).
    long long GetSize(const GPathName& path) const;
    long long GetPosition() const;
    void Seek(long long position);
    // One read of up to count bytes; 0 at the end of the file.
    int Read(GBuffer& outData, int count);
    // Writes every byte of data.
    void Write(const GBuffer& data);
    void Truncate(long long size);
    // Sets or removes an exclusive record lock on a byte range, never
    // waiting; a length of 0 reaches to the end and beyond.
    void Lock(long long start, long long length, bool lock);

    // Writes every byte of data to a descriptor.
    static void WriteAll(int descriptor, const GBuffer& data);
    // Throws PUNIXSystemException for a non-zero error number.
    static void ThrowError(int errorNumber);

protected:
    PUNIXFileDescriptor mDescriptor;

private:
    // Refuses the new descriptor unless it is a regular file, then lets it
    // block again.
    static void CheckRegularFile(const PUNIXFileDescriptor& descriptor);

    bool mRegularOnly = false;
};
