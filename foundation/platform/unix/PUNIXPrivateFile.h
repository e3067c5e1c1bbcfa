#pragma once

#include <cstddef>
#include <string>

#include "foundation/core/GBuffer.h"
#include "foundation/platform/unix/PUNIXFileDescriptor.h"

// A file in the private temporary folder (logs, debug settings): a link put
// in its place is never followed, and only a plain file is used. New files
// get mode 0600. Paths are native bytes.
class PUNIXPrivateFile
{
public:
    // The whole file; false when there is none. A file longer than maxBytes
    // (when not negative) raises 40037 before more is read; other failures
    // throw PUNIXSystemException.
    static bool ReadAll(const std::string& path, GBuffer& content, long long maxBytes = -1);
    // Whether anything, a link included, has that name.
    static bool Exists(const std::string& path);

    // Opens for writing, holds a write lock on the whole file until Close,
    // and only then empties it. Throws PUNIXSystemException.
    void OpenLocked(const std::string& path);
    // Opens for appending; false when that fails.
    bool OpenAppend(const std::string& path);
    // Writes every byte; 0 or the error number.
    int Write(const char* data, std::size_t length);
    void Close() { mDescriptor.Close(); }

private:
    // The error number, 0 when open.
    int Open(const std::string& path, int flags);

    PUNIXFileDescriptor mDescriptor;
};
