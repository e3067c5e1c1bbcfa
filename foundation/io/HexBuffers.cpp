/*
 * Converts whole buffers between bytes and hexadecimal digits, appending behind what out already
 * holds. Both functions enlarge out first and then write through a raw pointer.
 */
#include "foundation/io/HexBuffers.h"

#include "foundation/errors/GMessageID.h"
#include "foundation/errors/GSimpleException.h"
#include "foundation/io/detail/BufferHelpers.h"
#include "foundation/io/detail/HexDigits.h"

using GStreamDetail::kLowerHexDigits;

void HexEncodeBuffer(const GBuffer& in, GBuffer& out)
{
    const int length = in.GetLength();
    if (length == 0)
        return;
    const int start = out.GetLength();
    // The pointer is taken after the resize, which may move the storage. Three bytes behind 5
    // existing ones make a length of 11.
    unsigned char* w = GStreamDetail::PrepareForWriting(out, start + 2 * length) + start;
    const unsigned char* p = GStreamDetail::Bytes(in);
    for (int i = 0; i < length; ++i)
    {
        *w++ = static_cast<unsigned char>(kLowerHexDigits[p[i] >> 4]);
        *w++ = static_cast<unsigned char>(kLowerHexDigits[p[i] & 15]);
    }
}

void HexDecodeBuffer(const GBuffer& in, GBuffer& out)
{
    const int length = in.GetLength();
    const int start = out.GetLength();
    out.Reserve(start + length / 2);
    if (length == 0)
        return;
    unsigned char* w = GStreamDetail::PrepareForWriting(out, start + length / 2 + 1) + start;
    int pending = -1;
    bool sawEnd = false;
    const int n = GStreamDetail::DecodeHexText(GStreamDetail::Bytes(in), length, pending, w, sawEnd);
    if (n < 0)
    {
        // Bad input leaves out with its earlier contents and length.
        out.SetLength(start);
        throw GSimpleException(GMessageID::kInvalidDataToDecode);
    }
    // Cuts off the unused room: "AB CD" has 5 characters, gets room for 3 bytes and fills 2.
    out.SetLength(start + n);
}
