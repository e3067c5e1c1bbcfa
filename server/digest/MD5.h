#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/core/GBuffer.h"

class GInStream;

// MD5 message digest (RFC 1321), the server's own code: desktop clients and
// the server compare preset files by it.

struct MD5Context
{
    uint32_t state[4];
    uint64_t bitCount;
    unsigned char buffer[64];
};

void MD5Init(MD5Context& context);
void MD5Update(MD5Context& context, const void* data, size_t length);
// One 64-byte block into the state.
void MD5Transform(uint32_t state[4], const unsigned char block[64]);
// Pads, writes the 16 digest bytes and clears the context.
void MD5Final(unsigned char digest[16], MD5Context& context);

// 16 raw bytes.
GBuffer MD5Digest(const GBuffer& data);
// 32 lower-case hexadecimal digits.
GBuffer MD5DigestHex(const GBuffer& data);
// Reads the stream to its end in pieces of 1024 bytes.
GBuffer MD5DigestOfStream(GInStream& stream);
GBuffer MD5DigestOfStreamHex(GInStream& stream);
