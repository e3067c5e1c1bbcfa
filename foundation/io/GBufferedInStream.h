#pragma once

#include "foundation/io/GInStream.h"

#include <string_view>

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

    // The bytes from the read position on that the stream already holds in
    // memory, to be looked at without a copy; Skip then moves past those
    // used. The view lasts until the stream is next called. Empty when the
    // stream holds none at hand: then Read.
    virtual std::string_view Peek();

protected:
    GBufferedInStream(const GBufferedInStream&) = default;
    GBufferedInStream& operator=(const GBufferedInStream&) = default;
};
