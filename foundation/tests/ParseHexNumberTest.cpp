#include <gtest/gtest.h>

#include "foundation/core/GBuffer.h"
#include "foundation/text/ParseHexNumber.h"

namespace
{
TEST(ParseHexNumberTest, Table)
{
    struct Case
    {
        const char* text;
        bool ok;
        unsigned long value; // on failure: the digits accepted before it
    };
    const Case cases[] = {
        {"", true, 0},
        {"0", true, 0},
        {"41", true, 0x41},
        {"20ac", true, 0x20AC},
        {"AbCdEf", true, 0xABCDEF},
        {"FFFFFFFF", true, 4294967295UL},
        {"000000000001", true, 1}, // leading zeros are free
        {"00000000FFFFFFFF", true, 0xFFFFFFFFUL},
        {"100000000", false, 0x10000000}, // nine significant digits
        {"0x10", false, 0},
        {"12G4", false, 0x12},
        {" 1", false, 0},
        {"-1", false, 0},
    };
    for (const Case& c : cases)
    {
        unsigned long value = 12345;
        EXPECT_EQ(ParseHexNumber(GBuffer(c.text), value), c.ok) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

TEST(ParseHexNumberTest, ReadsOnlyTheBufferLength)
{
    // A borrowed run inside a longer text: the bytes after it do not count.
    GBuffer digits;
    digits.Borrow("20ACzz", 4);
    unsigned long value = 0;
    EXPECT_TRUE(ParseHexNumber(digits, value));
    EXPECT_EQ(value, 0x20ACUL);
}
} // namespace
