// Regular-expression patterns from outside (filters in settings). The input is
// the pattern, a zero byte, then the text. A pattern is valid exactly when the
// matchers accept it; a whole match is also a partial match and a search hit;
// and any text, quoted as a literal pattern, matches itself.
#include "foundation/core/GBuffer.h"
#include "foundation/core/GTable.h"
#include "foundation/errors/GException.h"
#include "foundation/errors/GMessageID.h"
#include "foundation/text/GEncoding.h"
#include "foundation/errors/GMessageID.h"
#include "foundation/text/GRegExp.h"
#include "foundation/text/GString.h"
#include "foundation/tests/fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

using fuzz::Check;

namespace
{

// Runs a matcher; -1 when it gave up with 40300 (too complex), which every
// matcher may do.
template <class Action> int Try(Action action)
{
    try
    {
        return action() ? 1 : 0;
    }
    catch (const GException& e)
    {
        Check(e.GetMessageID() == GMessageID::kInvalidRegularExpression);
        return -1;
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::StartFoundation();
    if (size > 1024)
        return 0;
    const void* zero = std::memchr(data, 0, size);
    const std::size_t patternLength = zero != nullptr ? static_cast<const std::uint8_t*>(zero) - data : size;
    const GBuffer pattern(data, static_cast<int>(patternLength));
    const std::size_t textStart = zero != nullptr ? patternLength + 1 : size;
    const std::string textBytes(reinterpret_cast<const char*>(data + textStart), size - textStart);
    const GBuffer text(textBytes.data(), static_cast<int>(textBytes.size()));

    const bool valid = GRegExp::IsValid(pattern);
    const int whole = Try([&] { return GRegExp::Match(text, pattern); });
    if (!valid)
    {
        Check(whole == -1);
        return 0;
    }
    const int partial = Try([&] { return GRegExp::MatchPartial(text, pattern); });
    const int search = Try([&] { return GRegExp::Search(text, pattern); });
    if (whole == 1)
    {
        Check(partial != 0);
        Check(search != 0);
    }
    (void)Try([&] { return GRegExp::Replace(text, pattern, GBuffer("<$&|$1>")).GetLength() >= 0; });
    GTable<GString> groups;
    const GString asText(textBytes.c_str(), GEncoding::GetBuiltIn(GEncoding::kBuiltInUTF8));
    (void)Try([&] { return GRegExp::SearchGroups(asText, pattern, true, groups); });
    GTable<GBuffer> byteGroups;
    (void)Try([&] { return GRegExp::SearchGroups(text, pattern.GetCString(), false, byteGroups); });

    // The text as a literal: matched as bytes up to its first zero byte.
    const std::string literal = textBytes.substr(0, textBytes.find('\0'));
    if (literal.find("\\E") == std::string::npos)
    {
        const std::string quoted = "\\Q" + literal + "\\E";
        const GBuffer literalPattern(quoted.data(), static_cast<int>(quoted.size()));
        Check(GRegExp::IsValid(literalPattern));
        Check(Try(
                  [&] {
                      return GRegExp::Match(GBuffer(literal.data(), static_cast<int>(literal.size())),
                                            literalPattern);
                  }) != 0);
    }
    return 0;
}
