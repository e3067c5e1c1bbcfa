// Hexadecimal text from outside: the whole-buffer decoder, the stream filter,
// the escaped-text decoder and the number parser. Whatever decodes must encode
// and decode back to the same bytes; a parsed number must print and parse back
// to itself. The first byte picks the read size of the stream filter.
#include "foundation/core/GBuffer.h"
#include "foundation/errors/GException.h"
#include "foundation/io/GHexDecode.h"
#include "foundation/io/GMemoryInStream.h"
#include "foundation/io/HexBuffers.h"
#include "foundation/io/HexEscapedText.h"
#include "foundation/text/ParseHexNumber.h"
#include "foundation/tests/fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using fuzz::Check;

namespace
{

// The whole stream through the filter, in reads of the given size.
bool DecodeStream(const GBuffer& text, int readSize, GBuffer& out)
{
    try
    {
        GMemoryInStream memory(text);
        GHexDecode decoder(memory);
        GBuffer piece;
        for (int reads = 0; reads <= text.GetLength() + 1; ++reads)
        {
            const int got = decoder.Read(piece, readSize);
            if (got < 1)
                return true;
            Check(got <= readSize && piece.GetLength() == got);
            out.Append(piece.GetData(), got);
        }
        std::abort(); // the filter never ended
    }
    catch (const GException&)
    {
        return false;
    }
}

void RoundTrip(const GBuffer& bytes)
{
    GBuffer hex;
    HexEncodeBuffer(bytes, hex);
    Check(hex.GetLength() == 2 * bytes.GetLength());
    GBuffer back;
    HexDecodeBuffer(hex, back);
    Check(fuzz::SameBytes(back, bytes));
    GBuffer streamed;
    Check(DecodeStream(hex, 7, streamed));
    Check(fuzz::SameBytes(streamed, bytes));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::StartFoundation();
    if (size < 1 || size > 4096)
        return 0;
    const int readSize = 1 + data[0] % 16;
    const GBuffer text(data + 1, static_cast<int>(size - 1));

    GBuffer decoded;
    bool decodedWhole = true;
    try
    {
        HexDecodeBuffer(text, decoded);
    }
    catch (const GException&)
    {
        decodedWhole = false;
    }
    if (decodedWhole)
        RoundTrip(decoded);

    GBuffer streamed;
    if (DecodeStream(text, readSize, streamed))
        RoundTrip(streamed);

    try
    {
        GBuffer escaped;
        HexDecodeEscapedText(text.GetData(), text.GetLength(), escaped);
        Check(escaped.GetLength() <= text.GetLength() / 2 + 1);
    }
    catch (const GException&)
    {
    }

    unsigned long value = 0;
    if (ParseHexNumber(text, value))
    {
        Check(value <= 0xFFFFFFFFUL);
        char printed[16];
        const int length = std::snprintf(printed, sizeof printed, "%lx", value);
        unsigned long again = 1;
        Check(ParseHexNumber(GBuffer(printed, length), again) && again == value);
    }
    return 0;
}
