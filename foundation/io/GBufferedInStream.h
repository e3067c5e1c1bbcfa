#pragma once

#include "foundation/io/GInStream.h"

// An input stream that can go back over bytes it delivered: put-back and one
// mark, the look-ahead the text reader needs.
class GBufferedInStream : public GInStream
{
public:
    GBufferedInStream() = default;
    ~GBufferedInStream() override;

    // Moves the read position back by up to count delivered bytes; returns how
    // many bytes it moved back.
    virtual int PutBack(int count) = 0;

    // Remembers the current position.
    virtual void SetMark() = 0;

    // Goes back to the mark and forgets it; returns how many bytes it moved
    // back, -1 without a mark.
    virtual int ReturnToMark() = 0;

protected:
    GBufferedInStream(const GBufferedInStream&) = default;
    GBufferedInStream& operator=(const GBufferedInStream&) = default;
};
