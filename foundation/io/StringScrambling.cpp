/*
 * Chains streams to turn text into scrambled hexadecimal digits and back. Encrypting pushes UTF-8
 * bytes through the scrambler into memory and then pulls them through the hex encoder; decrypting
 * pulls through both decoders in the opposite order.
 */
#include "foundation/io/StringScrambling.h"

#include "foundation/errors/GException.h"
#include "foundation/io/GDecryptInStream.h"
#include "foundation/io/GEncryptOutStream.h"
#include "foundation/io/GHexDecode.h"
#include "foundation/io/GHexEncode.h"
#include "foundation/io/GMemoryInStream.h"
#include "foundation/io/GMemoryOutStream.h"
#include "foundation/text/GEncoding.h"

namespace
{
// Every byte the stream delivers, appended to out.
void ReadAll(GInStream& stream, int chunk, GBuffer& out)
{
    GBuffer piece;
    for (;;)
    {
        const int got = stream.Read(piece, chunk);
        if (got < 1)
            break;
        out.Append(piece.GetData(), got);
    }
}
} // namespace

GString EncryptString(const GString& text)
{
    const GBuffer utf8 = text.GetBytes(GEncoding::GetBuiltIn(GEncoding::kBuiltInUTF8));
    GBuffer scrambled;
    {
        GMemoryOutStream memory(scrambled);
        GEncryptOutStream scrambler(memory);
        scrambler.Write(utf8);
        // Flushed, and the scrambler destroyed at the end of the block, before the bytes in
        // scrambled are read.
        scrambler.Flush();
    }
    GMemoryInStream source(scrambled);
    GHexEncode hex(source, true);
    GBuffer digits;
    // Room for all digits and the end marker in one read: 3 bytes need 7 characters.
    ReadAll(hex, 2 * scrambled.GetLength() + 1, digits);
    return GString(std::move(digits), GEncoding::GetBuiltIn(GEncoding::kBuiltInASCII));
}

GString DecryptString(const GString& text)
{
    try
    {
        const GBuffer ascii = text.GetBytes(GEncoding::GetBuiltIn(GEncoding::kBuiltInASCII));
        GMemoryInStream source(ascii);
        GHexDecode hex(source);
        GDecryptInStream unscrambler(hex);
        GBuffer utf8;
        // Empty text still asks for one byte, so the chunk is never 0.
        ReadAll(unscrambler, ascii.GetLength() > 0 ? ascii.GetLength() : 1, utf8);
        return GString(std::move(utf8), GEncoding::GetBuiltIn(GEncoding::kBuiltInUTF8));
    }
    catch (const GException&)
    {
        // Any GException on the way, such as one for a bad digit, ends here, so callers cannot
        // tell invalid text from a stored empty one.
        return GString();
    }
}
