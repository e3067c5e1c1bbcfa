#pragma once

#include "foundation/core/GBuffer.h"

// Small buffer moves shared by the stream classes.
namespace GStreamDetail
{
// Length 0; an owned block is kept for the next fill.
inline void EmptyBuffer(GBuffer& buffer)
{
    if (buffer.GetLength() != 0)
        buffer.SetLength(0);
}

// Gives the buffer length bytes of owned storage and returns it for
// writing; the bytes are not initialised.
inline unsigned char* PrepareForWriting(GBuffer& buffer, int length)
{
    buffer.SetLength(length);
    return reinterpret_cast<unsigned char*>(buffer.GetWritableCString());
}

inline const unsigned char* Bytes(const GBuffer& buffer)
{
    return reinterpret_cast<const unsigned char*>(buffer.GetData());
}
} // namespace GStreamDetail
