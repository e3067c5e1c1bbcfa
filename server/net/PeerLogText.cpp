/*
 * Copies peer text into a log-ready string character by character. Each step decodes one
 * character, then either keeps its bytes or writes a single '?' in its place, until the text or
 * the byte limit ends. The overloads for buffers and strings only bring their input into bytes and
 * pass it to the same loop.
 */
#include "server/net/PeerLogText.h"

#include "foundation/core/GBuffer.h"
#include "foundation/text/GStdStringBridge.h"
#include "foundation/text/GString.h"

namespace
{
constexpr char kReplacement = '?';

// The length of the well-formed UTF-8 character at the start of text, 0
// when it is none; its code point goes to outCode.
size_t DecodeCharacter(std::string_view text, char32_t& outCode)
{
    // The first byte is read at once, so the text must not be empty; the loop in PeerLogText
    // ensures that.
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    size_t length = 0;
    char32_t lowest = 0;
    if (lead < 0x80)
    {
        outCode = lead;
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF)
    {
        length = 2;
        outCode = lead & 0x1Fu;
        lowest = 0x80;
    }
    else if (lead >= 0xE0 && lead <= 0xEF)
    {
        length = 3;
        outCode = lead & 0x0Fu;
        lowest = 0x800;
    }
    else if (lead >= 0xF0 && lead <= 0xF4)
    {
        length = 4;
        outCode = lead & 0x07u;
        lowest = 0x10000;
    }
    else
    {
        return 0;
    }
    if (text.size() < length)
        return 0;
    for (size_t i = 1; i < length; ++i)
    {
        if ((byte(i) & 0xC0u) != 0x80u)
            return 0;
        outCode = (outCode << 6) | (byte(i) & 0x3Fu);
    }
    // The code point has been written by now even if it is refused here, so callers must look at
    // the length first.
    const bool surrogate = outCode >= 0xD800 && outCode <= 0xDFFF;
    if (outCode < lowest || outCode > 0x10FFFF || surrogate)
        return 0;
    return length;
}

bool IsControl(char32_t code)
{
    // Tests code points and not bytes: C2 85 decodes to U+0085 and counts as a control, while a
    // lone 85 is no character and never gets this far.
    return code < 0x20 || (code >= 0x7F && code <= 0x9F) || code == 0x2028 || code == 0x2029;
}
} // namespace

std::string PeerLogText(std::string_view text, size_t limit)
{
    std::string out;
    out.reserve(text.size() < limit ? text.size() : limit);
    size_t at = 0;
    while (at < text.size())
    {
        char32_t code = 0;
        size_t length = DecodeCharacter(text.substr(at), code);
        const bool keep = length > 0 && !IsControl(code);
        // A byte that starts no valid character is replaced alone, and decoding resumes right
        // after it.
        if (length == 0)
            length = 1;
        // The limit counts bytes of the input. With limit 4, three letters and a two-byte
        // character stop here at 3 + 2 > 4, giving the letters and "... (5 bytes)".
        if (at + length > limit)
            break;
        if (keep)
            out.append(text.data() + at, length);
        else
            out.push_back(kReplacement);
        // Moves past the whole character even when it was replaced, so the three bytes of U+2028
        // become one '?'.
        at += length;
    }
    // True only when the limit ended the loop.
    if (at < text.size())
        out.append("... (").append(std::to_string(text.size())).append(" bytes)");
    return out;
}

std::string PeerLogText(const GBuffer& bytes, size_t limit)
{
    // A null pointer must not reach the string_view together with a length.
    if (bytes.GetData() == nullptr)
        return std::string();
    return PeerLogText(std::string_view(bytes.GetData(), static_cast<size_t>(bytes.GetLength())), limit);
}

std::string PeerLogText(const GString& text, size_t limit)
{
    return PeerLogText(ToReadableUTF8(text), limit);
}
