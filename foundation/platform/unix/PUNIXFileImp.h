#pragma once

#include "foundation/core/GBuffer.h"

class GPathName;

// The descriptor of an open file and the system calls on it. Every failing
// call throws PUNIXSystemException with the error number.
class PUNIXFileImp
{
public:
    PUNIXFileImp() = default;
    PUNIXFileImp(const PUNIXFileImp&) = delete;
    PUNIXFileImp& operator=(const PUNIXFileImp&) = delete;
    ~PUNIXFileImp();

    bool IsOpen() const { return mDescriptor != -1; }
    int GetDescriptor() const { return mDescriptor; }

    // Opens with the open flags of GFile (1 read, 2 write, 4 create, 8
    // truncate, 16 shared read, 32 shared write) and takes the whole-file
    // record lock they call for. A descriptor open before is closed once
    // the new one is open.
    void Open(const GPathName& inPath, int inFlags);
    // From now on Open refuses anything but a regular file (a FIFO, a device,
    // a folder), and never blocks in open on one.
    void SetRegularFilesOnly(bool inOnly) { mRegularOnly = inOnly; }
    void Close();

    // The file's size: from the descriptor when open, else by path (-1 for
    // a missing file).
    long long GetSize(const GPathName& inPath) const;
    long long GetPosition() const;
    void Seek(long long inPosition);
    // One read of up to inCount bytes; 0 at the end of the file.
    int Read(GBuffer& outData, int inCount);
    // Writes every byte of inData.
    void Write(const GBuffer& inData);
    void Truncate(long long inSize);
    // Sets or removes an exclusive record lock on a byte range, never
    // waiting; a length of 0 reaches to the end and beyond.
    void Lock(long long inStart, long long inLength, bool inLock);

    // Writes every byte of inData to a descriptor.
    static void WriteAll(int inDescriptor, const GBuffer& inData);
    // Throws PUNIXSystemException for a non-zero error number.
    static void ThrowError(int inErrorNumber);

protected:
    int mDescriptor = -1;

private:
    // Refuses the new descriptor unless it is a regular file, then lets it
    // block again.
    static void CheckRegularFile(int inDescriptor);

    bool mRegularOnly = false;
};
