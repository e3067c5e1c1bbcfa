/*
 * Checks the stream helpers for length, whole reads, copying and comparison against a memory
 * stream and a source that is given its read sizes. Each expected value is worked out from the
 * generated text, so both the returned count and the bytes are compared. The helpers differ in
 * where they start, and the tests pin that down.
 */
#include "foundation/io/GMemoryInStream.h"
#include "foundation/io/GMemoryOutStream.h"
#include "foundation/io/StreamUtilities.h"
#include "support/BufferTestSupport.h"
#include "support/ShortReadInStream.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using buffer_test::Bytes;
using buffer_test::Text;

// The factor 31 is odd, so 256 bytes pass before the sequence repeats, and i / 997 shifts it by
// one every 997 bytes. A lost or doubled block therefore shows up as a mismatch.
std::string Pattern(size_t n)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>(i * 31 + i / 997);
    return s;
}
} // namespace

TEST(StreamUtilities, LengthRewinds)
{
    const std::string text = Pattern(250000);
    GBuffer data = Bytes(text);
    GMemoryInStream memory(data);
    GBuffer out;
    ASSERT_EQ(memory.Read(out, 10), 10);
    EXPECT_EQ(GetStreamLength(memory), 250000 - 10); // measured from where it stood
    // The count began at byte 10, yet this read gives bytes 0 to 2: measuring leaves the stream at
    // its start, not where it stood.
    ASSERT_EQ(memory.Read(out, 3), 3);
    EXPECT_EQ(Text(out), text.substr(0, 3));

    ShortReadInStream pipe(text, {5, 1000});
    EXPECT_EQ(GetStreamLength(pipe), 250000);
}

TEST(StreamUtilities, ReadWholeStream)
{
    for (size_t size : {size_t(0), size_t(1), size_t(102399), size_t(102400), size_t(102401), size_t(300000)})
    {
        const std::string text = Pattern(size);
        GBuffer data = Bytes(text);
        GMemoryInStream memory(data);
        GBuffer out;
        EXPECT_EQ(ReadWholeStream(memory, out), static_cast<int>(size));
        EXPECT_EQ(Text(out), text);

        GBuffer prefixed = Bytes("head");
        // The stream was just read to its end, so a full count here means the helper goes back to
        // the start itself. It appends to the buffer, and the four bytes of "head" are not
        // counted.
        EXPECT_EQ(ReadWholeStream(memory, prefixed), static_cast<int>(size));
        EXPECT_EQ(Text(prefixed), "head" + text);
    }
}

TEST(StreamUtilities, ReadWholeStreamKeepsReadingAfterShortReads)
{
    const std::string text = Pattern(300000);
    ShortReadInStream pipe(text, {100, 4000, 102400});
    GBuffer out;
    EXPECT_EQ(ReadWholeStream(pipe, out), 300000);
    EXPECT_EQ(Text(out), text);
}

TEST(StreamUtilities, CopyStreamFromWhereItStands)
{
    const std::string text = Pattern(210000);
    GBuffer data = Bytes(text);
    GMemoryInStream memory(data);
    GBuffer skipped;
    ASSERT_EQ(memory.Read(skipped, 100), 100);
    GBuffer target = Bytes("x");
    GMemoryOutStream out(target);
    // Copying does not go back: 210000 - 100 leaves 209900 bytes, added after the "x".
    EXPECT_EQ(CopyStream(memory, out), 209900);
    EXPECT_EQ(Text(target), "x" + text.substr(100));
}

TEST(StreamUtilities, CompareStreams)
{
    auto compare = [](const std::string& a, const std::string& b)
    {
        GBuffer da = Bytes(a), db = Bytes(b);
        GMemoryInStream ma(da), mb(db);
        return CompareStreams(ma, mb);
    };
    EXPECT_TRUE(compare("", ""));
    EXPECT_FALSE(compare("ab", "abc"));
    EXPECT_FALSE(compare("abc", "ab"));
    EXPECT_FALSE(compare("abd", "abc"));
    const std::string big = Pattern(250000);
    EXPECT_TRUE(compare(big, big));
    std::string changed = big;
    // The lengths stay equal and one bit differs near the end, so an early stop would miss it.
    changed[240000] ^= 1;
    EXPECT_FALSE(compare(big, changed));

    // The same bytes in differently sized reads are equal.
    ShortReadInStream a(big, {3, 70000}), b(big, {102400, 1});
    EXPECT_TRUE(CompareStreams(a, b));
}
