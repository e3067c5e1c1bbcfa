/*
 * Checks GCharCode, a character code kept as a run of bytes with the highest byte first. Codes of
 * up to four bytes can also be read as an integer, while longer ones are handled as bytes only.
 * Two helpers convert between a code and a byte vector, so the tests can compare exact bytes and
 * not just values. They cover construction, surrogate pairs, ordering, stepping with carry, and
 * copying, moving and resizing of the storage.
 */
#include "foundation/core/GBuffer.h"
#include "foundation/core/GCharCode.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

std::vector<unsigned char> Bytes(const GCharCode& c)
{
    return std::vector<unsigned char>(c.GetData(), c.GetData() + c.GetLength());
}

// The vector ends with this call, so the returned code must hold its own copy of the bytes.
GCharCode Of(std::vector<unsigned char> bytes)
{
    return GCharCode(bytes.data(), static_cast<int>(bytes.size()));
}

} // namespace

TEST(GCharCode, ConstructionAndValues)
{
    GCharCode empty;
    EXPECT_EQ(0, empty.GetLength());
    EXPECT_EQ(0u, empty.GetValue());

    // The value is padded with leading zero bytes to the length asked for, and that length belongs
    // to the code: 0x41 in three bytes is 00 00 41.
    GCharCode three(0x41u, 3);
    EXPECT_EQ((std::vector<unsigned char>{0x00, 0x00, 0x41}), Bytes(three));
    EXPECT_EQ(0x41u, three.GetValue());
    // The narrow views give 0 for a code that is too long for them, even though the value 0x41
    // would fit.
    EXPECT_EQ(0u, three.GetByte());
    EXPECT_EQ(0u, three.GetValue16());

    GCharCode one(static_cast<unsigned char>(0xE9));
    EXPECT_EQ(0xE9u, one.GetByte());
    EXPECT_EQ(0xE9u, one.GetValue16());
    GCharCode two(static_cast<unsigned short>(0x8140));
    EXPECT_EQ((std::vector<unsigned char>{0x81, 0x40}), Bytes(two));
    EXPECT_EQ(0x8140u, two.GetValue16());
    // The difference goes by value, so codes of different lengths may be mixed.
    EXPECT_EQ(0x8140 - 0xE9, two.Difference(one));

    GCharCode c(0x41u, 2);
    c.Set(0x12345u, 7); // unsupported byte count changes nothing
    EXPECT_EQ((std::vector<unsigned char>{0x00, 0x41}), Bytes(c));
    // A count of zero is valid, unlike 7, and empties the code.
    c.Set(0x12345u, 0);
    EXPECT_EQ(0, c.GetLength());

    // Without a count, Set takes the fewest bytes that hold the value, but at least one. The rows
    // stand on both sides of each limit.
    struct
    {
        unsigned int value;
        int length;
    } byValue[] = {{0, 1}, {0xFF, 1}, {0x100, 2}, {0xFFFF, 2}, {0x10000, 3}, {0xFFFFFF, 3}, {0x1000000, 4}};
    for (const auto& v : byValue)
    {
        c.Set(v.value);
        EXPECT_EQ(v.length, c.GetLength()) << std::hex << v.value;
        EXPECT_EQ(v.value, c.GetValue());
    }

    GCharCode five = Of({1, 2, 3, 4, 5});
    EXPECT_EQ(0u, five.GetValue()) << "no integer view beyond 4 bytes";
    GBuffer out;
    five.GetBytes(out);
    EXPECT_EQ(GBuffer("\x01\x02\x03\x04\x05"), out);
    EXPECT_EQ(five, GCharCode(out));
}

TEST(GCharCode, Unicode)
{
    GCharCode c;
    // The first code point that needs two halves: 0x10000 less 0x10000 is 0, so both halves are at
    // their lowest, D800 and DC00. At 0x10FFFF the rest is 0xFFFFF and both are at their highest.
    ASSERT_TRUE(c.SetUnicode(0x10000));
    EXPECT_EQ((std::vector<unsigned char>{0xD8, 0x00, 0xDC, 0x00}), Bytes(c));
    EXPECT_EQ(0x10000u, c.GetUnicode());
    EXPECT_TRUE(c.IsValidUTF16());
    ASSERT_TRUE(c.SetUnicode(0x10FFFF));
    EXPECT_EQ((std::vector<unsigned char>{0xDB, 0xFF, 0xDF, 0xFF}), Bytes(c));
    EXPECT_EQ(0x10FFFFu, c.GetUnicode());
    ASSERT_TRUE(c.SetUnicode(0x20AC));
    EXPECT_EQ((std::vector<unsigned char>{0x20, 0xAC}), Bytes(c));
    EXPECT_EQ(0x20ACu, c.GetUnicode());

    // Surrogate halves are no code points by themselves, and 0x10FFFF is the last one.
    EXPECT_FALSE(c.SetUnicode(0xDC00));
    EXPECT_FALSE(c.SetUnicode(0xD800));
    EXPECT_FALSE(c.SetUnicode(0x110000));
    EXPECT_EQ(0x20ACu, c.GetUnicode()) << "unchanged after a refused code point";

    EXPECT_FALSE(GCharCode(0xD800u, 2).IsValidUTF16());
    EXPECT_FALSE(Of({0xDC, 0x00, 0xD8, 0x00}).IsValidUTF16()) << "halves in the wrong order";
    EXPECT_FALSE(GCharCode(0x41u, 1).IsValidUTF16());
    EXPECT_FALSE(GCharCode(0x41u, 3).IsValidUTF16());
    EXPECT_EQ(0u, GCharCode(0x41u, 3).GetUnicode());

    // UTF-16 in machine order (little-endian) to and from the big-endian code.
    GBuffer units;
    units.AppendWideChar(0xD83D);
    units.AppendWideChar(0xDE00);
    c.SetUTF16(units);
    EXPECT_EQ((std::vector<unsigned char>{0xD8, 0x3D, 0xDE, 0x00}), Bytes(c));
    // From the halves: 0x3D times 0x400 is 0xF400, plus 0x200 is 0xF600, plus 0x10000 is 0x1F600.
    EXPECT_EQ(0x1F600u, c.GetUnicode());
    GBuffer back;
    c.GetUTF16(back);
    EXPECT_EQ(units, back);
}

TEST(GCharCode, Order)
{
    GCharCode empty;
    // Length decides before value, so 7F sorts before 00 01 although its value is larger.
    EXPECT_TRUE(GCharCode(0x7Fu, 1) < GCharCode(0x0001u, 2)) << "shorter is smaller";
    EXPECT_TRUE(empty < GCharCode(0u, 1));
    EXPECT_TRUE(empty == GCharCode());
    EXPECT_FALSE(empty == GCharCode(0u, 1));
    EXPECT_TRUE(GCharCode(0x80u, 1) > GCharCode(0x7Fu, 1));
    EXPECT_TRUE(GCharCode(0x1234u, 2) <= GCharCode(0x1234u, 2));
    EXPECT_TRUE(GCharCode(0x1234u, 2) >= GCharCode(0x1233u, 2));
    // Six bytes have no integer view, so these two lines need a comparison byte by byte from the
    // front.
    EXPECT_TRUE(Of({1, 2, 3, 4, 5, 6}) < Of({1, 2, 3, 4, 5, 7}));
    EXPECT_FALSE(Of({2, 0, 0, 0, 0, 0}) < Of({1, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST(GCharCode, Advance)
{
    // Stepping works modulo the code's length and never changes it: 0x10 less 0x11 in one byte
    // wraps to 0xFF, and 0xFFFFFFFF plus 2 in four bytes gives 1.
    struct
    {
        unsigned int value;
        int bytes, step;
        unsigned int expected;
    } cases[] = {{0x00FF, 2, 1, 0x0100}, {0xFF, 1, 1, 0x00}, {0x10, 1, -0x11, 0xFF},
                 {0xFFFFFFFF, 4, 2, 1},  {0x41, 3, 0, 0x41}, {0x8140, 2, 0x3F, 0x817F}};
    for (const auto& c : cases)
    {
        GCharCode code(c.value, c.bytes);
        code.Advance(c.step);
        EXPECT_EQ(c.bytes, code.GetLength());
        EXPECT_EQ(c.expected, code.GetValue()) << std::hex << c.value << " " << c.step;
    }
    GCharCode empty;
    empty.Advance(5);
    EXPECT_EQ(0, empty.GetLength());

    GCharCode full = Of(std::vector<unsigned char>(16, 0xFF));
    full.Advance(1);
    EXPECT_EQ(std::vector<unsigned char>(16, 0x00), Bytes(full)) << "the carry out of the first byte is lost";

    GCharCode five = Of({0, 0, 0, 0x01, 0xFF});
    // 0x01FF plus 0x0102 is 0x0301. Taking 0x0302 from that gives -1, so the borrow has to run
    // through all five bytes.
    five.Advance(0x102);
    EXPECT_EQ((std::vector<unsigned char>{0, 0, 0, 0x03, 0x01}), Bytes(five));
    five.Advance(-0x302);
    EXPECT_EQ((std::vector<unsigned char>{0xFF, 0xFF, 0xFF, 0xFF, 0xFF}), Bytes(five));
}

TEST(GCharCode, LongCodesAndHash)
{
    std::vector<unsigned char> twenty;
    // The values run from 1 to 134 without repeating, so a shifted or partial copy shows up.
    for (int i = 0; i < 20; ++i)
        twenty.push_back(static_cast<unsigned char>(i * 7 + 1));
    GCharCode a = Of(twenty);
    GCharCode b(a);
    EXPECT_EQ(twenty, Bytes(b));
    // A copy has its own storage, so changing one code cannot change the other.
    EXPECT_NE(a.GetData(), b.GetData());
    GCharCode c(0x41u, 1);
    c = a;
    EXPECT_EQ(twenty, Bytes(c));
    GCharCode& alias = c;
    // Self-assignment must not give up the bytes before they are copied.
    c = alias;
    EXPECT_EQ(twenty, Bytes(c));
    GCharCode moved(std::move(c));
    EXPECT_EQ(twenty, Bytes(moved));
    // A moved-from code is empty and can be assigned again, as the next line does.
    EXPECT_EQ(0, c.GetLength());
    c = std::move(moved);
    EXPECT_EQ(twenty, Bytes(c));

    GBuffer bytes(twenty.data(), static_cast<int>(twenty.size()));
    // The 20-byte code hashes like a GBuffer with the same bytes, and so does the 5-byte one
    // below; the two-byte code hashes to its value.
    EXPECT_EQ(bytes.Hash(), a.Hash());
    EXPECT_EQ(bytes.Hash(), b.Hash());
    EXPECT_EQ(0x8140u, GCharCode(0x8140u, 2).Hash());
    EXPECT_EQ(0u, GCharCode().Hash());
    EXPECT_EQ(GBuffer("\x01\x02\x03\x04\x05").Hash(), Of({1, 2, 3, 4, 5}).Hash());

    // Assigning a code its own bytes, shorter, while it lives in a block.
    a.Assign(a.GetData() + 2, 17);
    EXPECT_EQ(std::vector<unsigned char>(twenty.begin() + 2, twenty.begin() + 19), Bytes(a));
    // The code now starts at the third original byte, so offset 1 picks the original bytes 3 to 5,
    // counted from 0.
    a.Assign(a.GetData() + 1, 3);
    EXPECT_EQ(std::vector<unsigned char>(twenty.begin() + 3, twenty.begin() + 6), Bytes(a));

    // Resize returns a writable pointer to the code's own bytes, here used to set the last of the
    // 30.
    unsigned char* p = a.Resize(30);
    p[29] = 0xAB;
    EXPECT_EQ(30, a.GetLength());
    EXPECT_EQ(0xAB, a.GetData()[29]);
    EXPECT_EQ(p, a.Resize(30)) << "the same length keeps the storage";
    a.Clear();
    EXPECT_EQ(0, a.GetLength());
}
