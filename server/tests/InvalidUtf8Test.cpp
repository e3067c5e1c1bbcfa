// Stray bytes of a name are written as \xNN; valid UTF-8 stays as it is.

#include "server/handlers/InvalidUtf8.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
struct Row
{
    std::string mBytes;
    bool mValid;
    std::string mEscaped;
};

TEST(InvalidUtf8Test, StrayBytesAreEscapedAndValidSequencesKept)
{
    const Row rows[] = {
        {"", true, ""},
        {"a.val", true, "a.val"},
        {"caf\xC3\xA9.val", true, "caf\xC3\xA9.val"},
        {"\xF0\x9F\x98\x80", true, "\xF0\x9F\x98\x80"},
        {"caf\xE9.val", false, "caf\\xE9.val"},
        {"\xC0\xAF", false, "\\xC0\\xAF"},                   // overlong
        {"\xED\xA0\x80", false, "\\xED\\xA0\\x80"},          // surrogate
        {"\xF4\x90\x80\x80", false, "\\xF4\\x90\\x80\\x80"}, // past U+10FFFF
        {"\xE2\x82", false, "\\xE2\\x82"},                   // cut short
        {"\x80x\xC3\xA9", false, "\\x80x\xC3\xA9"},
    };
    for (const Row& row : rows)
    {
        EXPECT_EQ(IsValidUtf8(row.mBytes), row.mValid) << row.mEscaped;
        EXPECT_EQ(EscapeInvalidUtf8(row.mBytes), row.mEscaped);
        EXPECT_TRUE(IsValidUtf8(EscapeInvalidUtf8(row.mBytes)));
    }
}
} // namespace
