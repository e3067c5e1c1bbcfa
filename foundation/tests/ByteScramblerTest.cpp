/*
 * Checks the pair of streams that scramble bytes on the way out and restore them on the way in.
 * Scramble and Unscramble run a text through one stream each, in pieces of a chosen size, and the
 * tests compare the results. What they establish is a fixed one-to-one mapping of byte values: the
 * length stays the same, and neither the position nor the split into pieces matters.
 */
#include "foundation/io/GDecryptInStream.h"
#include "foundation/io/GEncryptOutStream.h"
#include "foundation/io/GMemoryInStream.h"
#include "foundation/io/GMemoryOutStream.h"
#include "support/BufferTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace
{
using buffer_test::Bytes;
using buffer_test::Text;

std::string AllBytes()
{
    std::string s;
    for (int i = 0; i < 256; ++i)
        s += static_cast<char>(i);
    return s;
}

// The piece size must not be 0, or the loop would never advance. The last piece may be shorter, as
// substr stops at the end.
std::string Scramble(const std::string& raw, size_t pieceSize)
{
    GBuffer target;
    GMemoryOutStream memory(target);
    GEncryptOutStream scrambler(memory);
    for (size_t at = 0; at < raw.size(); at += pieceSize)
    {
        const GBuffer piece = Bytes(raw.substr(at, pieceSize));
        EXPECT_EQ(scrambler.Write(piece), piece.GetLength());
        EXPECT_EQ(Text(piece), raw.substr(at, pieceSize)); // the caller's data is not changed
    }
    return Text(target);
}

std::string Unscramble(const std::string& scrambled, int count)
{
    GBuffer data = Bytes(scrambled);
    GMemoryInStream memory(data);
    GDecryptInStream unscrambler(memory);
    std::string all;
    GBuffer out;
    while (unscrambler.Read(out, count) > 0)
        all += Text(out);
    // The loop has already met the end once. Reading again shows that the end is reported as -1
    // each time.
    EXPECT_EQ(unscrambler.Read(out, count), -1);
    return all;
}
} // namespace

TEST(ByteScrambler, RoundTripOfEveryByteInAnyPieces)
{
    // Having each value twice, 256 bytes apart, would reveal a mapping that changes along the
    // stream. Pieces of 255 put the splits at a different place in the second half.
    const std::string raw = AllBytes() + AllBytes();
    const std::string once = Scramble(raw, raw.size());
    ASSERT_EQ(once.size(), raw.size());
    // Without this, streams that merely copied their input would pass the round trip.
    EXPECT_NE(once, raw);
    for (size_t writePiece : {1u, 2u, 3u, 255u, 512u})
    {
        const std::string scrambled = Scramble(raw, writePiece);
        EXPECT_EQ(scrambled, once) << "write piece " << writePiece;
        for (int readCount : {1, 2, 7, 512})
            EXPECT_EQ(Unscramble(scrambled, readCount), raw) << writePiece << "/" << readCount;
    }
}

TEST(ByteScrambler, IsAPermutationIndependentOfPosition)
{
    const std::string scrambled = Scramble(AllBytes(), 256);
    std::string sorted = scrambled;
    std::sort(sorted.begin(), sorted.end());
    std::string expectedSorted = AllBytes();
    // Where char is signed, sorting puts 128-255 before 0-127, so the expected text needs the same
    // sort to be comparable.
    std::sort(expectedSorted.begin(), expectedSorted.end());
    EXPECT_EQ(sorted, expectedSorted); // every byte value appears exactly once

    // Each value is scrambled alone, as the fourth byte of "xyz" + value + "uvw", and at index b
    // of the full run. The three results have to agree.
    for (int b = 0; b < 256; ++b)
    {
        const std::string single(1, static_cast<char>(b));
        const std::string alone = Scramble(single, 1);
        const std::string inside = Scramble("xyz" + single + "uvw", 4);
        EXPECT_EQ(inside.substr(3, 1), alone);
        EXPECT_EQ(alone[0], scrambled[static_cast<size_t>(b)]);
    }
}

TEST(ByteScrambler, EmptyWriteReachesTheTarget)
{
    class CountingOut : public GOutStream
    {
    public:
        int writes = 0;
        int Write(const GBuffer& data) override
        {
            ++writes;
            // The 42 cannot come from the length of an empty buffer. Seeing it in the caller shows
            // that the scrambler passes empty writes on and returns the target's own answer.
            return data.GetLength() == 0 ? 42 : data.GetLength();
        }
    };
    CountingOut target;
    GEncryptOutStream scrambler(target);
    EXPECT_EQ(scrambler.Write(GBuffer()), 42);
    EXPECT_EQ(target.writes, 1);
}

// Clone gives null and Rewind has no effect: after "ab" the next read continues with "c" instead
// of starting over.
TEST(ByteScrambler, DecryptInStreamCannotBeClonedOrRewound)
{
    GBuffer data = Bytes(Scramble("abc", 3));
    GMemoryInStream memory(data);
    GDecryptInStream unscrambler(memory);
    EXPECT_EQ(unscrambler.Clone(), nullptr);
    GBuffer out;
    ASSERT_EQ(unscrambler.Read(out, 2), 2);
    EXPECT_EQ(Text(out), "ab");
    unscrambler.Rewind();
    ASSERT_EQ(unscrambler.Read(out, 2), 1);
    EXPECT_EQ(Text(out), "c");
}
