// GetEncodingByName (declared in GEncoding.h) lives apart from the framework
// because it reaches the platform's Japanese encoding.

#include <cstring>

#include "foundation/core/GBuffer.h"
#include "foundation/text/GEncoding.h"
#include "foundation/text/GPlatformEncoding.h"

namespace
{
// The length test comes first, so memcmp reads only bytes that both sides have. The match is exact
// and case-sensitive: "UTF8Encoding " with a trailing space fails.
bool NameIs(const GBuffer& name, const char* literal)
{
    size_t n = std::strlen(literal);
    return static_cast<size_t>(name.GetLength()) == n && std::memcmp(name.GetData(), literal, n) == 0;
}
} // namespace

// Callers must be ready for null: a name outside these five, the empty one included, matches
// nothing and gets no default encoding.
GEncoding* GetEncodingByName(const GBuffer& name)
{
    if (NameIs(name, "WinAnsiEncoding"))
        return GEncoding::GetBuiltIn(GEncoding::kBuiltInWinAnsi);
    if (NameIs(name, "MacRomanEncoding"))
        return GEncoding::GetBuiltIn(GEncoding::kBuiltInMacRoman);
    if (NameIs(name, "UnicodeEncoding"))
        return GEncoding::GetBuiltIn(GEncoding::kBuiltInUnicode);
    // The one name answered by the platform layer and not by the built-in slots.
    if (NameIs(name, "ShiftJISEncoding"))
        return GPlatformEncoding::GetShiftJISEncoding();
    if (NameIs(name, "UTF8Encoding"))
        return GEncoding::GetBuiltIn(GEncoding::kBuiltInUTF8);
    return nullptr;
}
