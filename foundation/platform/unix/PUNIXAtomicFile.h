#pragma once

#include <cstddef>
#include <string>

#include "foundation/platform/unix/PUNIXFileDescriptor.h"

// The system side of a whole-file rewrite: a temporary file beside the
// target, flushed, synced and renamed over it on Commit. Paths are native
// bytes; failures throw PUNIXSystemException.
class PUNIXAtomicFile
{
public:
    // The target's folder must exist. The temporary file takes over an
    // existing target's permissions, else it is 0600.
    explicit PUNIXAtomicFile(const std::string& target);
    PUNIXAtomicFile(const PUNIXAtomicFile&) = delete;
    PUNIXAtomicFile& operator=(const PUNIXAtomicFile&) = delete;
    ~PUNIXAtomicFile();

    void Write(const char* data, std::size_t length);
    // fsync, rename over the target, fsync the folder. The temporary file is
    // gone afterwards, also when this fails.
    void Commit();
    // Drops the temporary file; the target stays as it was.
    void Discard();

private:
    std::string mTarget;
    std::string mTemporary;
    PUNIXFileDescriptor mDescriptor;
};
