#pragma once

#include "foundation/core/GBuffer.h"
#include "foundation/core/GFastAllocatable.h"

// A pull stream: the caller asks for bytes and gets what is there. Read may
// deliver fewer bytes than asked without being at the end; only -1 means the
// end. Input streams are small and short-lived, so they come from the
// small-block allocator.
class GInStream : public GFastAllocatable
{
public:
    GInStream() = default;
    virtual ~GInStream();

    // A new, independent stream at the same position; the caller owns it.
    // Null when the stream cannot be copied.
    virtual GInStream* Clone() const = 0;

    // Replaces out with up to count next bytes; returns the count delivered,
    // or -1 when nothing was delivered (end of data, or count below 1).
    virtual int Read(GBuffer& out, int count) = 0;

    // Moves forward by up to count bytes; returns how many were skipped.
    virtual long long Skip(long long count);

    // Back to the first byte.
    virtual void Rewind() = 0;

protected:
    GInStream(const GInStream&) = default;
    GInStream& operator=(const GInStream&) = default;
};
