/*
 * Decodes digit pairs from left to right in one pass and resolves the two escapes on the decoded
 * bytes, not on the digits. The output is emptied first, so null or empty input gives an empty
 * result.
 */
#include "foundation/io/HexEscapedText.h"

#include "foundation/errors/GMessageID.h"
#include "foundation/errors/GSimpleException.h"
#include "foundation/io/detail/BufferHelpers.h"
#include "foundation/io/detail/HexDigits.h"
#include "foundation/text/GBufferText.h"

void HexDecodeEscapedText(const char* text, int length, GBuffer& out)
{
    GStreamDetail::EmptyBuffer(out);
    if (text == nullptr || length <= 0)
        return;
    out.Reserve(length / 2 + 1);
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    int previous = -1; // the previous decoded byte, before any replacement
    for (int i = 0; i + 1 < length; i += 2)
    {
        const auto high = GStreamDetail::kHexClass.value[p[i]];
        const auto low = GStreamDetail::kHexClass.value[p[i + 1]];
        // Thrown in the middle of the work: out keeps the bytes decoded so far.
        if (high > 15 || low > 15)
            throw GSimpleException(GMessageID::kInvalidDataToDecode);
        const int byte = (high << 4) | low;
        if (previous >= 0 && IsBackslashCode(previous) && (byte == 't' || byte == 'n'))
        {
            // The backslash was already appended as an ordinary byte and is taken back here: 5c74
            // first gives a backslash, then a single tab.
            out.SetLength(out.GetLength() - 1);
            if (byte == 't')
            {
                out += '\t';
            }
            else
            {
                if (GetPlatformLineEndCR())
                    out += '\r';
                if (GetPlatformLineEndLF())
                    out += '\n';
            }
        }
        else
        {
            out += static_cast<char>(byte);
        }
        // Holds the decoded byte even after a replacement, so out's last byte may differ from it.
        previous = byte;
    }
}
