/*
 * Walks a byte string one UTF-8 sequence at a time. A shared decoder measures the sequence at a
 * position, and both public functions move on by the length it returns. On a 0 the check stops
 * with false, while the escaper writes that single byte as \xNN and tries again at the next one.
 */
#include "server/handlers/InvalidUtf8.h"

#include <cstdint>

namespace
{
// The length of the valid UTF-8 sequence at the position, 0 when there is
// none.
size_t SequenceAt(std::string_view bytes, size_t at)
{
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(bytes[i]); };
    const uint8_t lead = byte(at);
    if (lead < 0x80)
        return 1;
    size_t length = 0;
    uint32_t low = 0;
    uint32_t value = 0;
    if (lead >= 0xC2 && lead <= 0xDF)
    {
        length = 2;
        low = 0x80;
        value = lead & 0x1Fu;
    }
    else if (lead >= 0xE0 && lead <= 0xEF)
    {
        length = 3;
        low = 0x800;
        value = lead & 0x0Fu;
    }
    else if (lead >= 0xF0 && lead <= 0xF4)
    {
        length = 4;
        low = 0x10000;
        value = lead & 0x07u;
    }
    else
    {
        return 0;
    }
    // Tested before the loop below, which would otherwise read past the end when the last
    // character is cut off.
    if (at + length > bytes.size())
        return 0;
    for (size_t i = 1; i < length; ++i)
    {
        const uint8_t next = byte(at + i);
        if ((next & 0xC0u) != 0x80u)
            return 0;
        value = (value << 6) | (next & 0x3Fu);
    }
    // The lead byte alone does not rule out every bad form: E0 80 80 decodes to 0, below 0x800,
    // and F4 90 80 80 to 0x110000.
    if (value < low || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    return length;
}
} // namespace

bool IsValidUtf8(std::string_view bytes)
{
    for (size_t at = 0; at < bytes.size();)
    {
        const size_t length = SequenceAt(bytes, at);
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

std::string EscapeInvalidUtf8(std::string_view bytes)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size());
    for (size_t at = 0; at < bytes.size();)
    {
        const size_t length = SequenceAt(bytes, at);
        if (length > 0)
        {
            out.append(bytes.substr(at, length));
            at += length;
            continue;
        }
        // Only the offending byte is consumed, so E2 41 comes out as \xE2 followed by the valid
        // letter A.
        const auto stray = static_cast<uint8_t>(bytes[at]);
        out += "\\x";
        out += kDigits[stray >> 4];
        out += kDigits[stray & 0x0F];
        ++at;
    }
    return out;
}
