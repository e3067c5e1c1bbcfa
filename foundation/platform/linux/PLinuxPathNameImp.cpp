/*
 * Converts between native path bytes and UTF-16 so that any byte string survives the trip to
 * UTF-16 and back. DecodeNative turns valid UTF-8 into ordinary units and each stray byte into a
 * reserved lone low surrogate, which EncodeNative turns back into that byte. NameStart works on
 * the UTF-16 form.
 */
#include "foundation/platform/linux/PLinuxPathNameImp.h"

namespace
{

// Byte 0x80 maps to 0xDC80 and 0xFF to 0xDCFF. Valid UTF-8 never decodes to a lone surrogate, so
// escapes cannot be confused with real text.
constexpr char16_t kEscapeBase = 0xDC80;

// Writes one to four bytes by size of the value: U+00E9 gives 0xC0 | 3 and 0x80 | 0x29, that is C3
// A9. Surrogates are not filtered here; EncodeNative has to do that.
void PutUTF8(std::string& out, char32_t c)
{
    if (c < 0x80)
    {
        out += static_cast<char>(c);
    }
    else if (c < 0x800)
    {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    else if (c < 0x10000)
    {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    else
    {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Length of the valid UTF-8 sequence at bytes[i], or 0 when it is not one
// (bad lead, bad continuation, truncation, overlong form, surrogate, or a
// value above U+10FFFF).
size_t ValidSequence(const unsigned char* bytes, size_t length, size_t i, char32_t& value)
{
    const unsigned char lead = bytes[i];
    size_t count;
    char32_t minimum;
    if (lead < 0x80)
    {
        value = lead;
        return 1;
    }
    else if (lead >= 0xC2 && lead <= 0xDF)
    {
        count = 2;
        minimum = 0x80;
        value = lead & 0x1F;
    }
    else if (lead >= 0xE0 && lead <= 0xEF)
    {
        count = 3;
        minimum = 0x800;
        value = lead & 0x0F;
    }
    else if (lead >= 0xF0 && lead <= 0xF4)
    {
        count = 4;
        minimum = 0x10000;
        value = lead & 0x07;
    }
    else
    {
        return 0;
    }
    // Checked before the continuation bytes are read, so a truncated sequence never reads past the
    // end.
    if (i + count > length)
        return 0;
    for (size_t k = 1; k < count; ++k)
    {
        const unsigned char b = bytes[i + k];
        if ((b & 0xC0) != 0x80)
            return 0;
        value = (value << 6) | (b & 0x3F);
    }
    // E0 80 80 is overlong and fails the minimum. ED B2 80 would give 0xDC80 itself; rejecting it
    // makes its three bytes escape separately, so they come back unchanged.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    return count;
}

} // namespace

std::string PLinuxPathNameImp::EncodeNative(const std::u16string& units)
{
    std::string out;
    out.reserve(units.size());
    for (size_t i = 0; i < units.size(); ++i)
    {
        const char16_t u = units[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF)
        {
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            PutUTF8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(units[i + 1]) - 0xDC00));
            // Skips the low half, which would otherwise be handled again as an escape or a lone
            // surrogate.
            ++i;
        }
        else if (u >= kEscapeBase && u <= kEscapeBase + 0x7F)
        {
            out += static_cast<char>(0x80 + (u - kEscapeBase));
        }
        else if (u >= 0xD800 && u <= 0xDFFF)
        {
            // Other lone surrogates have no UTF-8 form and become U+FFFD, so this direction loses
            // them.
            PutUTF8(out, 0xFFFD);
        }
        else
        {
            PutUTF8(out, u);
        }
    }
    return out;
}

std::u16string PLinuxPathNameImp::DecodeNative(const char* bytes, size_t length)
{
    // No sequence gives more units than it has bytes.
    std::u16string out(length, u'\0');
    size_t units = 0;
    const unsigned char* b = reinterpret_cast<const unsigned char*>(bytes);
    size_t i = 0;
    while (i < length)
    {
        if (b[i] < 0x80)
        {
            out[units++] = static_cast<char16_t>(b[i++]);
            continue;
        }
        char32_t value = 0;
        const size_t count = ValidSequence(b, length, i, value);
        if (count == 0)
        {
            // Bytes below 0x80 always form a sequence, so the escape covers
            // exactly the 128 possible stray bytes.
            out[units++] = static_cast<char16_t>(kEscapeBase + (b[i] - 0x80));
            // Only one byte is consumed, so decoding resumes at the next: E2 41 gives 0xDCE2
            // followed by "A".
            ++i;
            continue;
        }
        if (value >= 0x10000)
        {
            // The reverse of the pairing in EncodeNative: 0x1F600 leaves 0xF600, which splits into
            // 0x3D and 0x200, giving D83D DE00.
            value -= 0x10000;
            out[units++] = static_cast<char16_t>(0xD800 + (value >> 10));
            out[units++] = static_cast<char16_t>(0xDC00 + (value & 0x3FF));
        }
        else
        {
            out[units++] = static_cast<char16_t>(value);
        }
        i += count;
    }
    out.resize(units);
    return out;
}

// Index of the first unit of the last component: 3 for "/a/bc", 0 for "bc". An empty path or one
// ending in a slash, the root included, has no name and gives -1.
int PLinuxPathNameImp::NameStart(const std::u16string& path)
{
    if (path.empty() || path.back() == u'/')
        return -1;
    const size_t slash = path.rfind(u'/');
    return slash == std::u16string::npos ? 0 : static_cast<int>(slash + 1);
}
