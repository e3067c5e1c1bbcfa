#pragma once

#include "foundation/core/GBuffer.h"

// A push stream: the caller hands it whole buffers. Output streams are
// long-lived and live on the ordinary heap.
class GOutStream
{
public:
    GOutStream() = default;
    GOutStream(const GOutStream&) = delete;
    GOutStream& operator=(const GOutStream&) = delete;
    virtual ~GOutStream();

    // Writes all bytes of data; returns the number written.
    virtual int Write(const GBuffer& data) = 0;

    // Moves the write position forward; streams that cannot do so return 0.
    virtual long long Skip(long long count);

    virtual void Rewind();
    virtual void Flush();
};
