/*
 * Carries bytes between std::string and the foundation's buffers, texts and path names, with the
 * lengths going into GBuffer and GString checked first. Most functions are thin wrappers that drop
 * the conversion status. ToReadableUTF8 is the exception: it looks at the status and, when the
 * whole conversion is not complete, goes through UTF-16 and ReadableFromUnits to keep the readable
 * parts.
 */
#include "foundation/text/GStdStringBridge.h"

#include <climits>
#include <cstring>

#include "foundation/errors/GMessageID.h"
#include "foundation/errors/GSimpleException.h"
#include "foundation/errors/GStringSource.h"
#include "foundation/files/GPathName.h"
#include "foundation/text/GEncoding.h"
#include "foundation/text/GUTF8Encoding.h"
#include "foundation/text/GString.h"
#include "foundation/text/GUTF8Encoding.h"

namespace
{
// A GBuffer holds at most INT_MAX - 2 bytes; longer text is refused rather
// than cut.
int CheckedLength(const std::string& bytes)
{
    // The comparison is made in size_t, before the cast; a size above INT_MAX could turn negative
    // as an int and pass a later test.
    if (bytes.size() > static_cast<size_t>(INT_MAX - 2))
        throw GSimpleException(GMessageID::kBufferTooLong);
    return static_cast<int>(bytes.size());
}

// Stray bytes of a file name travel as the units U+DC80 to U+DCFF.
constexpr char16_t kStrayByteFirst = 0xDC80;
constexpr char16_t kStrayByteLast = 0xDCFF;

bool IsHighSurrogate(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(char16_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// The units as UTF-8 the way path names write them (pairs joined, other lone
// surrogates as U+FFFD), except that a stray byte is spelt "\xNN".
std::string ReadableFromUnits(const std::u16string& units)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    size_t runStart = 0;
    size_t i = 0;
    while (i < units.size())
    {
        const char16_t unit = units[i];
        // Pairs are tested first because a low half may lie in the stray-byte range: D83D DC80 is
        // one character, while DC80 alone is a stray byte.
        if (IsHighSurrogate(unit) && i + 1 < units.size() && IsLowSurrogate(units[i + 1]))
        {
            i += 2;
            continue;
        }
        if (unit >= kStrayByteFirst && unit <= kStrayByteLast)
        {
            // Ordinary units are only counted until a stray byte ends the run, then encoded
            // together so that pairs stay whole. U+DCE9 gives 0x80 + 0x69 = 0xE9, written as
            // "\xE9".
            out += GPathName::EncodeNative(units.substr(runStart, i - runStart));
            const unsigned byte = 0x80 + (unit - kStrayByteFirst);
            out += "\\x";
            out += kDigits[byte >> 4];
            out += kDigits[byte & 0xF];
            runStart = i + 1;
        }
        ++i;
    }
    // When the text ends in a stray byte, runStart equals the size, which substr accepts and
    // answers with an empty string.
    out += GPathName::EncodeNative(units.substr(runStart));
    return out;
}
} // namespace

GBuffer ToGBuffer(const std::string& bytes)
{
    return GBuffer(bytes.data(), CheckedLength(bytes));
}

std::string ToStdString(const GBuffer& bytes)
{
    if (bytes.GetLength() == 0)
        return std::string();
    return std::string(bytes.GetData(), static_cast<size_t>(bytes.GetLength()));
}

GString ToGString(const std::string& bytes, GEncoding* encoding)
{
    return GString(bytes.data(), CheckedLength(bytes), encoding);
}

void AssignFromStdString(const std::string& bytes, GEncoding* encoding, GString& out)
{
    out.Assign(bytes.data(), CheckedLength(bytes), encoding);
}

std::string ToStdString(const GString& text, GEncoding* encoding)
{
    return ToStdString(text.GetBytes(encoding));
}

std::string GetStdString(int stringID)
{
    return ToStdString(GStringSource::GetString(stringID), GUTF8Encoding::GetInstance());
}

std::string ToStdString(const GPathName& path)
{
    return path.GetNativeBytes();
}

GPathName ToGPathName(const std::string& bytes)
{
    return GPathName::FromNativeBytes(bytes);
}

std::string ToReadableUTF8(const GString& text)
{
    GEncoding* const utf8 = GEncoding::GetBuiltIn(GEncoding::kBuiltInUTF8);
    if (text.IsEmpty() || utf8 == nullptr)
        return std::string();
    GBuffer bytes;
    if (text.GetBytes(bytes, utf8) == GEncoding::kStatusComplete)
        return ToStdString(bytes);
    // The whole conversion failed on some character: go unit by unit.
    GEncoding* const unicode = GEncoding::GetUnicode();
    if (unicode == nullptr)
        return ToStdString(bytes);
    GBuffer utf16;
    text.GetBytes(utf16, unicode);
    // The units are copied out with memcpy, so the byte buffer needs no particular alignment. An
    // odd last byte is dropped by the division.
    std::u16string units(static_cast<size_t>(utf16.GetLength()) / 2, u'\0');
    if (!units.empty())
        std::memcpy(units.data(), utf16.GetData(), units.size() * 2);
    return ReadableFromUnits(units);
}
