/*
 * Checks GBuffer, a byte string that has no storage, owns a block, or borrows bytes from outside
 * and copies them before the first write. An owned block holds two bytes more than its capacity,
 * so the content can be closed with a narrow or a wide terminator. The tests go from storage and
 * assignment through growth and editing to searching, comparing and hashing. Many repeat a case
 * with a borrowed buffer or with the buffer as its own argument, where a premature write or
 * release would spoil the source.
 */
#include "foundation/core/GBuffer.h"
#include "foundation/core/GCharCode.h"
#include "foundation/errors/GSimpleException.h"
#include "support/BufferTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace
{
using buffer_test::Text;

GBuffer Borrowed(const char* literal)
{
    GBuffer b;
    b.AssignStatic(literal);
    return b;
}

// Each unit takes two bytes, low byte first, so 0x20AC is stored as AC 20 and the length in bytes
// is twice the number of units.
GBuffer Wide(std::initializer_list<unsigned short> units)
{
    GBuffer b;
    for (unsigned short u : units)
        b.AppendWideChar(u);
    return b;
}

// Passes only if f throws GSimpleException with this message ID. Another exception type is not
// caught here and fails the test through the framework.
void ExpectTooLong(const std::function<void()>& f)
{
    try
    {
        f();
        ADD_FAILURE() << "no exception";
    }
    catch (const GSimpleException& e)
    {
        EXPECT_EQ(40290, e.GetMessageID());
    }
}

} // namespace

TEST(GBufferStorage, DefaultHasNoStorage)
{
    GBuffer b;
    EXPECT_EQ(nullptr, b.GetData());
    EXPECT_EQ(0, b.GetLength());
    EXPECT_EQ(0, b.GetCapacity());
    EXPECT_FALSE(b.IsOwned());
    // Even without storage the result can be read as an empty narrow or wide string, hence two
    // zero bytes.
    const char* c = b.GetCString();
    EXPECT_EQ(0, c[0]);
    EXPECT_EQ(0, c[1]);
    EXPECT_EQ(0, GBuffer::GetEmpty().GetLength());
    EXPECT_EQ(&GBuffer::GetEmpty(), &GBuffer::GetEmpty());
}

TEST(GBufferStorage, ConstructorsCopyIntoExactBlocks)
{
    // Capacity leaves out the two spare bytes: five characters take a block of 7 and report 5.
    GBuffer text("hello");
    EXPECT_TRUE(text.IsOwned());
    EXPECT_EQ(5, text.GetLength());
    EXPECT_EQ(5, text.GetCapacity()); // block of length + 2
    EXPECT_EQ("hello", Text(text));

    // With an explicit length, a zero byte inside the text is content and does not end it.
    GBuffer bytes("ab\0cd", 5);
    EXPECT_EQ(5, bytes.GetLength());
    EXPECT_EQ(std::string("ab\0cd", 5), Text(bytes));

    // A null pointer, a zero length and a negative length all give a buffer without storage
    // instead of an error.
    EXPECT_EQ(nullptr, GBuffer(static_cast<const char*>(nullptr)).GetData());
    EXPECT_EQ(nullptr, GBuffer("x", 0).GetData());
    EXPECT_EQ(nullptr, GBuffer("x", -3).GetData());
    EXPECT_EQ(nullptr, GBuffer(nullptr, 4).GetData());
}

TEST(GBufferStorage, BorrowedLiteralIsSharedAndNeverWritten)
{
    // Static, because the buffers keep this pointer. The pointer comparisons below also need one
    // fixed address.
    static const char literal[] = "abc";
    GBuffer a = Borrowed(literal);
    EXPECT_FALSE(a.IsOwned());
    EXPECT_EQ(literal, a.GetData());
    EXPECT_EQ(4, a.GetCapacity()); // the literal with its terminator
    EXPECT_EQ(literal, a.GetCString()) << "terminated literal is returned as is";

    GBuffer b(a);
    EXPECT_EQ(literal, b.GetData()) << "a copy of a borrowed buffer borrows the same bytes";
    // The first write moves b into a block of its own. Buffer a and the literal still share the
    // old bytes and must not change.
    b += "d";
    EXPECT_TRUE(b.IsOwned());
    EXPECT_EQ("abcd", Text(b));
    EXPECT_EQ("abc", Text(a));
    EXPECT_STREQ("abc", literal);

    GBuffer c;
    c = a;
    EXPECT_EQ(literal, c.GetData());
    // The low byte goes first, so 0x4241 writes A and then B over the first two bytes and leaves
    // the c.
    c.SetWideCharAt(0, 0x4241);
    EXPECT_TRUE(c.IsOwned());
    EXPECT_STREQ("abc", literal);
    EXPECT_EQ(0, std::memcmp(c.GetData(), "ABc", 3));
}

TEST(GBufferStorage, GetCStringOfUnterminatedBorrowCopies)
{
    static const char bytes[] = {'x', 'y', 'z', 'w'};
    GBuffer b;
    // Capacity equals length, so GetCString may not look at the byte after the content for a
    // terminator and has to copy.
    b.Borrow(bytes, 3, 3);
    const char* c = b.GetCString();
    EXPECT_NE(bytes, c);
    EXPECT_TRUE(b.IsOwned());
    EXPECT_STREQ("xyz", c);
    // Three content bytes are followed by zeros at index 3 and 4.
    EXPECT_EQ(0, c[4]);

    // The byte after the content is 'w', not zero: also copied.
    GBuffer d;
    d.Borrow(bytes, 3, 4);
    EXPECT_STREQ("xyz", d.GetCString());
    EXPECT_TRUE(d.IsOwned());
}

TEST(GBufferStorage, GetCStringWritesBothSpareBytes)
{
    // Taking four of the six characters makes a block of 6, whose last two bytes, at index 4 and
    // 5, are the spare ones.
    GBuffer b("abcdef", 4);
    const char* c = b.GetCString();
    EXPECT_EQ(b.GetData(), c);
    EXPECT_EQ(0, c[4]);
    EXPECT_EQ(0, c[5]);
    EXPECT_STREQ("abcd", c);
    // The pointer leads into the buffer's own block, so writing through it changes the content.
    char* w = b.GetWritableCString();
    w[0] = 'X';
    EXPECT_EQ("Xbcd", Text(b));
}

TEST(GBufferStorage, AssignmentModes)
{
    GBuffer owned("owned text");
    GBuffer target("something");
    target = owned;
    EXPECT_TRUE(target.IsOwned());
    EXPECT_NE(owned.GetData(), target.GetData());
    EXPECT_EQ("owned text", Text(target));

    // The temporary is gone after this statement, but target points at the literal, which lives
    // on.
    target = Borrowed("lit");
    EXPECT_FALSE(target.IsOwned());
    const GBuffer empty;
    target = empty;
    EXPECT_EQ(nullptr, target.GetData()) << "emptying a borrowed buffer drops the pointer";

    // An owned block is reused while the new content fits, so emptying the buffer and assigning
    // abc both keep the same address.
    GBuffer keep("12345678");
    const char* block = keep.GetData();
    keep = empty;
    EXPECT_EQ(0, keep.GetLength());
    EXPECT_EQ(block, keep.GetData()) << "emptying an owned buffer keeps its block";
    keep = "abc";
    EXPECT_EQ(block, keep.GetData());
    keep = static_cast<const char*>(nullptr);
    EXPECT_EQ(0, keep.GetLength());

    GBuffer self("self");
    // Assigning through a reference avoids a compiler warning about self-assignment. The content
    // must survive, so the block may not be released or cleared before the source is read.
    GBuffer& alias = self;
    self = alias;
    EXPECT_EQ("self", Text(self));

    GBuffer moved(std::move(owned));
    EXPECT_EQ("owned text", Text(moved));
    EXPECT_EQ(nullptr, owned.GetData());
    // Move construction leaves its source without storage, while move assignment swaps: moved ends
    // up with the x that other held.
    GBuffer other("x");
    other = std::move(moved);
    EXPECT_EQ("owned text", Text(other));
    EXPECT_EQ("x", Text(moved));
}

TEST(GBufferStorage, AssignStaticAndBorrow)
{
    GBuffer b("owned");
    b.AssignStatic("static");
    EXPECT_FALSE(b.IsOwned());
    EXPECT_EQ(6, b.GetLength());
    // Empty static text leaves no pointer to the literal behind; the buffer returns to having no
    // storage.
    b.AssignStatic("");
    EXPECT_EQ(nullptr, b.GetData());

    char area[16] = "abcdef";
    // Three bytes of content in an outside area of ten. For borrowed storage the capacity is the
    // whole area, with no spare bytes taken off.
    b.Borrow(area, 3, 10);
    EXPECT_EQ(area, b.GetData());
    EXPECT_EQ(10, b.GetCapacity());
    b.Reserve(8);
    EXPECT_EQ(area, b.GetData()) << "large enough outside storage stays borrowed";
    // A request needs two bytes on top. Reserve(8) needs 10 and fits the area, but 9 needs 11, so
    // the content moves to an owned block.
    b.Reserve(9);
    EXPECT_TRUE(b.IsOwned());
    EXPECT_EQ("abc", Text(b));
    EXPECT_EQ(9, b.GetCapacity());
    EXPECT_STREQ("abcdef", area);

    b.Borrow(area, 0);
    EXPECT_EQ(0, b.GetLength());
}

TEST(GBufferStorage, ReserveAndSetLength)
{
    GBuffer b;
    // The smallest block is 8 bytes, which leaves 6 after the two spare ones.
    b.Reserve(0);
    EXPECT_EQ(6, b.GetCapacity()) << "blocks are at least 8 bytes";
    b.SetLength(20);
    EXPECT_EQ(20, b.GetLength());
    EXPECT_EQ(20, b.GetCapacity());
    // Shortening changes the length only; the block and its capacity stay.
    b.SetLength(3);
    EXPECT_EQ(20, b.GetCapacity());

    // Sizes are checked before anything changes. 0x7FFFFFFE is positive, but adding the two spare
    // bytes would overflow an int.
    ExpectTooLong([&] { b.Reserve(-1); });
    ExpectTooLong([&] { b.SetLength(-5); });
    ExpectTooLong([&] { b.Reserve(0x7FFFFFFE); });
    EXPECT_EQ(3, b.GetLength()) << "a failed call keeps the contents";
}

// Short pieces are copied inline in overlapping words: every length up to
// past the word sizes, into room that is there, from outside and from the
// buffer itself.
TEST(GBufferGrowth, ShortAppendsIntoRoomCopyEveryByte)
{
    const std::string source = "0123456789abcdefghijklmnopqrstuv";
    for (int length = 1; length <= 24; ++length)
    {
        GBuffer b("head:");
        // Room for 64 bytes holds the longest result, 5 + 24 = 29, so no round may need a new
        // block.
        b.Reserve(64);
        const char* block = b.GetData();
        b.Append(source.data(), length);
        EXPECT_EQ(block, b.GetData()) << "no new block while there is room";
        EXPECT_EQ("head:" + source.substr(0, static_cast<size_t>(length)), Text(b)) << length;

        GBuffer self(source.c_str());
        self.Reserve(80);
        // The source lies inside the buffer being extended. It ends at 3 + 24 = 27 at most, before
        // the write position 32, so source and target never overlap.
        self.Append(self.GetData() + 3, length);
        EXPECT_EQ(source + source.substr(3, static_cast<size_t>(length)), Text(self)) << length;
    }
}

// In the sums below, c is the new length plus the two spare bytes. The block is c plus a third of
// it, rounded down, and at least 8.
TEST(GBufferGrowth, AppendGrowsByAThird)
{
    GBuffer b;
    b.Append("abc", 3);
    // c = 3 + 2 = 5, block max(8, 5 + 1) = 8.
    EXPECT_EQ(6, b.GetCapacity());
    b.Append("defg", 4);
    // c = 9, block 12.
    EXPECT_EQ(10, b.GetCapacity());
    EXPECT_EQ("abcdefg", Text(b));

    // Starting from an exact block, the buffer must grow many times without losing a byte. Index
    // 1000 holds the character for i = 999, and 999 % 26 = 11 gives l.
    GBuffer c("x"); // exact block of 3
    for (int i = 0; i < 1000; ++i)
        c += static_cast<char>('a' + i % 26);
    EXPECT_EQ(1001, c.GetLength());
    EXPECT_EQ('x', c.GetData()[0]);
    EXPECT_EQ('l', c.GetData()[1000]);

    GBuffer one("y");
    one += 'z';
    // length 1, capacity 3 < 4: max(8, 1 + 2/3 + 3) = 8.
    EXPECT_EQ(6, one.GetCapacity());

    GBuffer w = Wide({0x41, 0x20AC});
    // Length counts bytes but FindWideChar counts units: four bytes, with the second unit at
    // position 1.
    EXPECT_EQ(4, w.GetLength());
    EXPECT_EQ(1, w.FindWideChar(0x20AC, 0));
}

TEST(GBufferGrowth, AppendToItselfDoubles)
{
    GBuffer b("abcd");
    // Growing replaces the block the argument points to, so the old bytes must stay readable until
    // they are copied, and the length to append must be the one from before the call.
    b += b;
    EXPECT_EQ("abcdabcd", Text(b));
    b += b;
    EXPECT_EQ("abcdabcdabcdabcd", Text(b));

    GBuffer lit = Borrowed("xy");
    lit += lit;
    EXPECT_EQ("xyxy", Text(lit));
}

TEST(GBufferEdit, ReplaceEraseMid)
{
    struct Case
    {
        const char* start;
        // A count of 0 inserts, and a position equal to the length, as in 11 for "hello world",
        // appends. The last row grows the text from 3 to 14 bytes, beyond its block.
        int position, count;
        const char* with;
        const char* expected;
    } cases[] = {
        {"hello world", 6, 5, "there", "hello there"},
        {"hello world", 0, 5, "bye", "bye world"},
        {"hello world", 5, 0, ",", "hello, world"},
        {"hello world", 11, 0, "!", "hello world!"},
        {"hello world", 0, 11, "", ""},
        {"abc", 1, 1, "XYZXYZXYZXYZ", "aXYZXYZXYZXYZc"},
    };
    for (const Case& c : cases)
    {
        GBuffer b(c.start);
        b.Replace(c.position, c.count, GBuffer(c.with));
        EXPECT_EQ(c.expected, Text(b)) << c.start << " " << c.position;
        // The same edit on borrowed bytes must copy first, since a string literal cannot be
        // written.
        GBuffer lit = Borrowed(c.start);
        lit.Replace(c.position, c.count, GBuffer(c.with));
        EXPECT_EQ(c.expected, Text(lit));
    }

    GBuffer b("0123456789");
    b.Erase(2, 3);
    EXPECT_EQ("0156789", Text(b));
    // A null source opens a gap without filling it, so only length and neighbours are checked: 7 -
    // 2 + 4 = 9, and the 6 moves from index 3 to 5.
    b.Replace(1, 2, nullptr, 4);
    EXPECT_EQ(9, b.GetLength());
    EXPECT_EQ('0', b.GetData()[0]);
    EXPECT_EQ('6', b.GetData()[5]);

    GBuffer self("abcdef");
    // The replacement comes from the tail that the edit itself shifts. The result is right only if
    // cdef is taken as it was before the shift.
    self.Replace(1, 1, self.GetData() + 2, 4);
    EXPECT_EQ("acdefcdef", Text(self));

    GBuffer text("abcdef");
    // A count of -1 means the rest of the text, and one that is too large is cut at the end. A
    // start at or behind the end gives an empty result.
    EXPECT_EQ("cdef", Text(text.Mid(2, -1)));
    EXPECT_EQ("cd", Text(text.Mid(2, 2)));
    EXPECT_EQ("ef", Text(text.Mid(4, 10)));
    EXPECT_EQ(0, text.Mid(6, 3).GetLength());
    EXPECT_EQ(0, text.Mid(7, 3).GetLength());
    GBuffer out("junk");
    // The form with an output buffer must replace the old content even when the result is empty.
    text.Mid(out, 9, 1);
    EXPECT_EQ(0, out.GetLength());
    text.Mid(out, 1, 3);
    EXPECT_EQ("bcd", Text(out));
}

TEST(GBufferEdit, ReplaceAllAndReplaceChar)
{
    GBuffer b("aaa");
    // Inserted text is not searched again; otherwise replacing a by aa would never end.
    EXPECT_TRUE(b.ReplaceAll(0, GBuffer("a"), GBuffer("aa")));
    EXPECT_EQ("aaaaaa", Text(b));

    EXPECT_FALSE(b.ReplaceAll(0, GBuffer(), GBuffer("x")));
    EXPECT_EQ("aaaaaa", Text(b));

    GBuffer path("a/b/c/d");
    // The search starts at 2, so the slash at index 1 stays and those at 3 and 5 are replaced.
    EXPECT_TRUE(path.ReplaceAll(2, GBuffer("/"), GBuffer("::")));
    EXPECT_EQ("a/b::c::d", Text(path));
    EXPECT_FALSE(path.ReplaceAll(0, GBuffer("%"), GBuffer("x")));
    // The pattern is the buffer being rewritten, so it must not change while it is still needed
    // for comparing.
    EXPECT_TRUE(path.ReplaceAll(0, path, GBuffer("whole")));
    EXPECT_EQ("whole", Text(path));

    GBuffer lit = Borrowed("banana");
    // The result tells whether the byte was found, not whether anything changed.
    EXPECT_TRUE(lit.ReplaceChar(0, 'n', 'n'));
    EXPECT_FALSE(lit.IsOwned()) << "replacing a byte by itself changes nothing";
    EXPECT_TRUE(lit.ReplaceChar(2, 'a', 'o'));
    EXPECT_EQ("banono", Text(lit));
    EXPECT_FALSE(lit.ReplaceChar(0, 'z', 'y'));
}

TEST(GBufferSearch, Find)
{
    GBuffer b("abcabcab");
    EXPECT_EQ(0, b.Find(GBuffer(), 5)) << "an empty pattern is found at 0";
    EXPECT_EQ(-1, GBuffer().Find(GBuffer("a"), 0));
    EXPECT_EQ(0, b.Find(GBuffer("abc"), 0));
    EXPECT_EQ(3, b.Find(GBuffer("abc"), 1));
    // The last full match starts at 3. From 4 on only ab is left at the end, which is too short
    // for the pattern.
    EXPECT_EQ(-1, b.Find(GBuffer("abc"), 4));
    EXPECT_EQ(6, b.Find(GBuffer("ab"), 4));
    EXPECT_EQ(-1, b.Find(GBuffer("ab"), 7));
    EXPECT_EQ(-1, b.Find(GBuffer("abcabcabc"), 0));
    EXPECT_EQ(-1, b.Find(GBuffer("x"), 100));

    GBuffer w = Wide({0x10, 0x20, 0x30, 0x20, 0x30});
    // With true as the last argument, start and result count two-byte units instead of bytes.
    EXPECT_EQ(1, w.Find(Wide({0x20, 0x30}), 0, true));
    EXPECT_EQ(3, w.Find(Wide({0x20, 0x30}), 2, true));
    EXPECT_EQ(-1, w.Find(Wide({0x20, 0x40}), 0, true));
    EXPECT_EQ(2, w.Find(Wide({0x30}), 0, true));
    EXPECT_EQ(4, w.Find(Wide({0x30}), 3, true));
    // A byte search would find the unit 0x3020 across a unit boundary.
    GBuffer odd = Wide({0x2000, 0x0030});
    // The stored bytes are 00 20 30 00, and the pattern is 20 30. It matches at byte 1, which is
    // no unit boundary, so the wide search has to pass over it.
    EXPECT_EQ(1, odd.Find(Wide({0x3020}), 0, false));
    EXPECT_EQ(-1, odd.Find(Wide({0x3020}), 0, true));
}

TEST(GBufferSearch, CharsAndSets)
{
    GBuffer b("key = value;");
    EXPECT_EQ(4, b.FindChar('=', 0));
    EXPECT_EQ(-1, b.FindChar('=', 5));
    EXPECT_EQ(-1, b.FindChar('k', 12));
    EXPECT_EQ(3, b.FindFirstOf(" =", 2, 0));
    // No byte belongs to an empty set, so this search finds nothing, while FindFirstNotOf with an
    // empty set stops at its start position. At 12, the end of the text, both give -1.
    EXPECT_EQ(-1, b.FindFirstOf("", 0, 0));
    EXPECT_EQ(-1, b.FindFirstOf("k", 1, 12));
    EXPECT_EQ(6, b.FindFirstNotOf("= ", 2, 3));
    EXPECT_EQ(3, b.FindFirstNotOf("", 0, 3));
    EXPECT_EQ(-1, b.FindFirstNotOf("", 0, 12));
    EXPECT_EQ(-1, GBuffer("   ").FindFirstNotOf(" ", 1, 0));
    // The backward search includes its start position, a start beyond the end is moved to the last
    // byte, and a negative one finds nothing.
    EXPECT_EQ(9, b.FindLastChar('u', 100));
    EXPECT_EQ(9, b.FindLastChar('u', 9));
    EXPECT_EQ(-1, b.FindLastChar('u', 8));
    EXPECT_EQ(-1, b.FindLastChar('k', -1));

    GBuffer w = Wide({'a', 'b', ' ', 'c', ' '});
    const unsigned short blank[] = {' '};
    const unsigned short letters[] = {'a', 'b', 'c'};
    // The set length and all positions count units here; the blanks are units 2 and 4.
    EXPECT_EQ(2, w.FindFirstOfWide(blank, 1, 0));
    EXPECT_EQ(4, w.FindFirstOfWide(blank, 1, 3));
    EXPECT_EQ(2, w.FindFirstNotOfWide(letters, 3, 0));
    EXPECT_EQ(3, w.FindFirstNotOfWide(blank, 1, 2));
    EXPECT_EQ(-1, w.FindFirstNotOfWide(blank, 1, 5));
    EXPECT_EQ(3, w.FindFirstNotOfWide(nullptr, 0, 3));
    EXPECT_EQ(4, w.FindLastWideChar(' ', 100));
    EXPECT_EQ(2, w.FindLastWideChar(' ', 3));
    EXPECT_EQ(-1, w.FindWideChar('z', 0));
}

TEST(GBufferSearch, StartsEndsWith)
{
    GBuffer b("prefix.txt");
    EXPECT_TRUE(b.StartsWith(GBuffer("pre")));
    EXPECT_TRUE(b.StartsWith(GBuffer()));
    EXPECT_FALSE(b.StartsWith(GBuffer("fix")));
    EXPECT_TRUE(b.EndsWith(GBuffer(".txt")));
    EXPECT_TRUE(b.EndsWith(GBuffer()));
    // The ending has 14 bytes and the text 10, so the lengths must be compared before an offset is
    // computed from their difference.
    EXPECT_FALSE(b.EndsWith(GBuffer("prefix.txt.txt")));
    EXPECT_FALSE(GBuffer().StartsWith(GBuffer("a")));
}

TEST(GBufferCompare, EqualityOrderAndHash)
{
    // Equality looks at content alone. Owned, borrowed and absent storage compare equal when the
    // bytes do.
    EXPECT_TRUE(GBuffer("abc") == Borrowed("abc"));
    EXPECT_FALSE(GBuffer("abc") == GBuffer("abd"));
    EXPECT_TRUE(GBuffer() == Borrowed(""));
    EXPECT_TRUE(GBuffer() == GBuffer("x", 0));

    // The first differing byte decides, and length matters only when one text begins with the
    // other. That is why b sorts after abc but ab before it.
    EXPECT_EQ(-1, GBuffer("ab").Compare(GBuffer("abc")));
    EXPECT_EQ(1, GBuffer("b").Compare(GBuffer("abc")));
    EXPECT_EQ(0, GBuffer("abc").Compare(Borrowed("abc")));
    // Bytes compare as unsigned: 0x80 is 128 and sorts after 127. As signed char it would be -128
    // and sort first.
    EXPECT_EQ(1, GBuffer("\x80").Compare(GBuffer("\x7f")));
    EXPECT_EQ(-1, GBuffer().Compare(GBuffer("a")));

    // Reference values of 32-bit MurmurHash2 with seed 0.
    EXPECT_EQ(0u, GBuffer().Hash());
    struct
    {
        // The hash takes four bytes at a time and then the remainder. These lengths cover
        // remainders of 1, 2 and 3, one full word, and two words plus 3.
        const char* text;
        unsigned int hash;
    } known[] = {
        {"a", 0x92685F5Eu},    {"ab", 0x1AA14063u},          {"abc", 0x13577C9Bu},
        {"abcd", 0x26873021u}, {"hello world", 0x44A81419u},
    };
    for (const auto& k : known)
        EXPECT_EQ(k.hash, GBuffer(k.text).Hash()) << k.text;
    EXPECT_EQ(GBuffer("same").Hash(), Borrowed("same").Hash());
}

TEST(GBufferEdit, OperatorPlusAndCharCodes)
{
    GBuffer left = Borrowed("left");
    GBuffer sum = left + GBuffer("+right");
    EXPECT_EQ("left+right", Text(sum));
    EXPECT_FALSE(left.IsOwned());

    GBuffer codes;
    codes += GCharCode(static_cast<unsigned char>('A'));
    // A two-byte character code is appended high byte first, the reverse of AppendWideChar, which
    // would store AC 20.
    codes += GCharCode(0x20ACu, 2);
    EXPECT_EQ(std::string("A\x20\xAC"), Text(codes));
}

#if defined(QC_CHECKS)
TEST(GBufferChecksDeathTest, PositionsAreChecked)
{
    // The threadsafe style runs each death test in a freshly started process, so it does not
    // depend on the state of other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    GBuffer b("abc");
    // Position and count are checked together: 2 + 5 is beyond the length of 3.
    EXPECT_DEATH(b.Replace(2, 5, "x", 1), "check failed");
    EXPECT_DEATH(b.Erase(-1, 1), "check failed");
    // The position counts units, so unit 1 covers bytes 2 and 3, and byte 3 is outside the
    // content.
    EXPECT_DEATH(b.SetWideCharAt(1, 0x41), "check failed");
    EXPECT_DEATH(b.Find(GBuffer("a"), -2), "check failed");
}
#endif
