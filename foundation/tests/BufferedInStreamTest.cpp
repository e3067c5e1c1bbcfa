/*
 * Checks the in-memory streams and the decorator that adds put-back, marks, peeking and skipping
 * to another input stream. The decorator reads its source in chunks of the size given to its
 * constructor and keeps the current and the previous one, and most expected numbers below follow
 * from that. The tests use tiny chunks, so that a few bytes are enough to cross a boundary. Stream
 * calls depend on the position left by the calls before them, so the lines within a test cannot be
 * reordered.
 */
#include "foundation/io/GBufferedInStreamDecorator.h"
#include "foundation/io/GMemoryInStream.h"
#include "foundation/io/GMemoryOutStream.h"
#include "support/BufferTestSupport.h"
#include "support/ShortReadInStream.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
using buffer_test::Bytes;
using buffer_test::Text;

// Neighbouring bytes step by 7 letters (a, h, o, v, c), and the sequence repeats after 26. The i /
// 251 term shifts it by one letter every 251 bytes, so that a read from the wrong place in a long
// text is less likely to match by chance.
std::string Pattern(size_t n)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
    return s;
}
} // namespace

// A request for zero bytes gives the same -1 as the end of the stream, so a caller cannot use it
// to test whether data is left.
TEST(BufferedInStreamDecorator, ReadOfZeroReturnsEndAndLeavesOutEmpty)
{
    GBuffer data = Bytes("abc");
    GMemoryInStream memory(data);
    GBufferedInStreamDecorator decorator(memory, 4);
    // The old content is there to show that Read empties the output even when it delivers nothing.
    GBuffer out = Bytes("old");
    EXPECT_EQ(decorator.Read(out, 0), -1);
    EXPECT_EQ(out.GetLength(), 0);
    out = Bytes("old");
    EXPECT_EQ(memory.Read(out, 0), -1);
    EXPECT_EQ(out.GetLength(), 0);
    // Nothing was consumed.
    EXPECT_EQ(decorator.Read(out, 10), 3);
    EXPECT_EQ(Text(out), "abc");
}

// The chunks are abcd, efgh and ij. After six bytes the position is inside the second chunk, so
// putting back five takes two from it and three from the first, which leads to position 1.
TEST(BufferedInStreamDecorator, PutBackCrossesIntoThePreviousChunk)
{
    GBuffer data = Bytes("abcdefghij");
    GMemoryInStream memory(data);
    GBufferedInStreamDecorator decorator(memory, 4);
    GBuffer out;
    ASSERT_EQ(decorator.Read(out, 6), 6);
    EXPECT_EQ(Text(out), "abcdef");
    EXPECT_EQ(decorator.PutBack(5), 5);
    // Nine bytes remain from position 1. A request that runs into the end returns what is there,
    // and the next one returns -1.
    EXPECT_EQ(decorator.Read(out, 10), 9);
    EXPECT_EQ(Text(out), "bcdefghij");
    EXPECT_EQ(decorator.Read(out, 10), -1);
}

// Put-back is limited by what is still in memory, and its result tells how far it really went.
TEST(BufferedInStreamDecorator, PutBackReachesAtMostTwoChunks)
{
    const std::string text = Pattern(20);
    GBuffer data = Bytes(text);
    GMemoryInStream memory(data);
    GBufferedInStreamDecorator decorator(memory, 4);
    GBuffer out;
    ASSERT_EQ(decorator.Read(out, 10), 10); // chunks 0-3, 4-7, 8-11; at 10
    EXPECT_EQ(decorator.PutBack(100), 6);   // 2 from the current chunk, 4 from the previous
    // The position is 4 after the put-back, so 16 of the 20 bytes remain.
    ASSERT_EQ(decorator.Read(out, 20), 16);
    EXPECT_EQ(Text(out), text.substr(4));
    // A put-back that already crossed cannot go further back.
    decorator.Rewind();
    ASSERT_EQ(decorator.Read(out, 6), 6); // chunks 0-3 and 4-7; at 6
    EXPECT_EQ(decorator.PutBack(3), 3);   // crosses into 0-3
    EXPECT_EQ(decorator.PutBack(3), 3);
    EXPECT_EQ(decorator.PutBack(3), 0); // nothing before the previous chunk
    ASSERT_EQ(decorator.Read(out, 20), 20);
    EXPECT_EQ(Text(out), text);
}

// Until a second chunk has been read there is no previous one, so put-back ends at the start of
// the stream.
TEST(BufferedInStreamDecorator, PutBackBeforeTheSecondChunkServesTheFirstAgain)
{
    GBuffer data = Bytes("abcdefgh");
    GMemoryInStream memory(data);
    GBufferedInStreamDecorator decorator(memory, 4);
    GBuffer out;
    EXPECT_EQ(decorator.PutBack(3), 0); // nothing read yet
    ASSERT_EQ(decorator.Read(out, 3), 3);
    EXPECT_EQ(decorator.PutBack(5), 3); // no chunk before the first
    // The rest of the first chunk, the "d", must still follow the three repeated bytes before the
    // second chunk is served.
    ASSERT_EQ(decorator.Read(out, 8), 8);
    EXPECT_EQ(Text(out), "abcdefgh");
}

TEST(BufferedInStreamDecorator, PutBackInsideOneReadAcrossManyBoundaries)
{
    // Reading byte by byte with a put-back of two bytes after every third
    // byte walks the put-back over every chunk boundary.
    const std::string text = Pattern(103);
    GBuffer data = Bytes(text);
    GMemoryInStream memory(data);
    GBufferedInStreamDecorator decorator(memory, 5);
    GBuffer out;
    std::string seen;
    size_t expected = 0;
    // Putting back on even steps alone makes two steps advance four bytes: 0-2 and back to 1, 1-3,
    // then 4-6 and back to 5. As the chunk size is 5, the put-backs meet the boundaries at
    // changing offsets.
    for (int step = 0;; ++step)
    {
        const int got = decorator.Read(out, 3);
        if (got < 0)
            break;
        ASSERT_EQ(Text(out), text.substr(expected, static_cast<size_t>(got)));
        expected += static_cast<size_t>(got);
        // A short read at the end is not put back. Step 50 reads 100-102 and returns to 101, step
        // 51 gets the last two bytes and step 52 gets -1.
        if (got == 3 && step % 2 == 0)
        {
            ASSERT_EQ(decorator.PutBack(2), 2);
            expected -= 2;
        }
    }
    // Overlapping reads must still end exactly at byte 103, with nothing lost or served too often.
    EXPECT_EQ(expected, text.size());
}

// ReturnToMark gives the number of bytes it moved back, or -1 when there is no mark. Zero is
// therefore a success, and a mark serves for one return.
TEST(BufferedInStreamDecorator, Marks)
{
    const std::string text = Pattern(40);
    GBuffer data = Bytes(text);
    GMemoryInStream memory(data);
    GBufferedInStreamDecorator decorator(memory, 8);
    GBuffer out;

    EXPECT_EQ(decorator.ReturnToMark(), -1); // no mark: nothing moves
    ASSERT_EQ(decorator.Read(out, 2), 2);
    decorator.SetMark();
    EXPECT_EQ(decorator.ReturnToMark(), 0);  // right after SetMark
    EXPECT_EQ(decorator.ReturnToMark(), -1); // the mark is gone

    decorator.SetMark();
    ASSERT_EQ(decorator.Read(out, 5), 5);
    // The mark was set at 2 and the position is 7, so the return moves five bytes and the next
    // read repeats them.
    EXPECT_EQ(decorator.ReturnToMark(), 5);
    ASSERT_EQ(decorator.Read(out, 5), 5);
    EXPECT_EQ(Text(out), text.substr(2, 5));

    // A put-back after the mark reduces what the mark returns.
    decorator.SetMark();
    ASSERT_EQ(decorator.Read(out, 4), 4);
    EXPECT_EQ(decorator.PutBack(1), 1);
    // The mark is at 7. Reading four and putting one back leads to 10, three bytes past the mark.
    EXPECT_EQ(decorator.ReturnToMark(), 3);
    ASSERT_EQ(decorator.Read(out, 1), 1);
    EXPECT_EQ(Text(out), text.substr(7, 1));

    // Putting back past the mark loses it.
    decorator.SetMark();
    // The mark is at 8 here, and the put-back moves to 7, in front of it.
    EXPECT_EQ(decorator.PutBack(1), 1);
    EXPECT_EQ(decorator.ReturnToMark(), -1);
}

// A mark does not keep older chunks in memory, so the caller has to compare the result with what
// it read.
TEST(BufferedInStreamDecorator, MarkOverMoreThanTwoChunksReturnsShort)
{
    GBuffer data = Bytes("abcdefghijklmnop");
    GMemoryInStream memory(data);
    GBufferedInStreamDecorator decorator(memory, 4);
    GBuffer out;
    decorator.SetMark();
    ASSERT_EQ(decorator.Read(out, 10), 10);
    // After ten bytes the chunks 4-7 and 8-11 are held. The return can go no further than 4, which
    // is 6 bytes back instead of 10, and reading resumes at "e".
    EXPECT_EQ(decorator.ReturnToMark(), 6);
    ASSERT_EQ(decorator.Read(out, 3), 3);
    EXPECT_EQ(Text(out), "efg");
}

// The long skip covers 3072 chunks of 1024 bytes. The read after it shows that the position is
// exact and not rounded to a chunk.
TEST(BufferedInStreamDecorator, SkipReadsInSteps)
{
    const size_t size = 3145728 + 1000;
    const std::string text = Pattern(size);
    GBuffer data = Bytes(text);
    GMemoryInStream memory(data);
    GBufferedInStreamDecorator decorator(memory, 1024);
    EXPECT_EQ(decorator.Skip(3145728), 3145728);
    GBuffer out;
    ASSERT_EQ(decorator.Read(out, 4), 4);
    EXPECT_EQ(Text(out), text.substr(3145728, 4));
    // The skip and the read of four leave 1000 - 4 = 996 bytes. At the end Skip returns 0, where
    // Read would return -1.
    EXPECT_EQ(decorator.Skip(5000), 996); // past the end: what was left
    EXPECT_EQ(decorator.Skip(10), 0);
}

// The source delivers less than it is asked for, but the decorator keeps asking until the request
// is met. Just the end of the data makes a result shorter, as with the second read of 1000.
TEST(BufferedInStreamDecorator, FillsRequestsFromShortReads)
{
    const std::string text = Pattern(5000);
    ShortReadInStream source(text, {1, 7, 300, 2});
    GBufferedInStreamDecorator decorator(source, 1024);
    GBuffer out;
    ASSERT_EQ(decorator.Read(out, 4000), 4000);
    EXPECT_EQ(Text(out), text.substr(0, 4000));
    ASSERT_EQ(decorator.Read(out, 4000), 1000);
    EXPECT_EQ(Text(out), text.substr(4000));
}

TEST(BufferedInStreamDecorator, CloneContinuesIndependently)
{
    const std::string text = Pattern(50);
    GBuffer data = Bytes(text);
    GMemoryInStream memory(data);
    GBufferedInStreamDecorator decorator(memory, 8);
    GBuffer out;
    ASSERT_EQ(decorator.Read(out, 13), 13);
    // Position 13 minus 7 is 6, inside the chunk 0-7 while 8-15 is also held. A clone made now has
    // to take over both chunks, the position and the mark.
    ASSERT_EQ(decorator.PutBack(7), 7); // back into the previous chunk
    decorator.SetMark();

    std::unique_ptr<GInStream> clone(decorator.Clone());
    ASSERT_NE(clone, nullptr);
    // Besides giving access to the decorator's type, the cast shows that the clone is itself a
    // buffered decorator and not a bare copy of the source.
    auto* buffered = dynamic_cast<GBufferedInStreamDecorator*>(clone.get());
    ASSERT_NE(buffered, nullptr);

    // From position 6 there are 50 - 6 = 44 bytes left.
    ASSERT_EQ(clone->Read(out, 100), 44);
    EXPECT_EQ(Text(out), text.substr(6));
    // Its mark reaches back over its last two chunks only (40-47 and 48-49).
    EXPECT_EQ(buffered->ReturnToMark(), 10);
    ASSERT_EQ(clone->Read(out, 100), 10);
    EXPECT_EQ(Text(out), text.substr(40));

    // The original has not moved.
    ASSERT_EQ(decorator.Read(out, 4), 4);
    EXPECT_EQ(Text(out), text.substr(6, 4));
    // The clone used up its own mark. The original still has the one set at 6, and its read to 10
    // puts it four bytes behind.
    EXPECT_EQ(decorator.ReturnToMark(), 4);
}

// A decorator over a source that cannot be copied passes the null on, so callers of Clone have to
// check the result.
TEST(BufferedInStreamDecorator, CloneOfUncloneableSourceIsNull)
{
    class NoClone : public GInStream
    {
    public:
        GInStream* Clone() const override { return nullptr; }
        int Read(GBuffer& out, int) override
        {
            out.SetLength(0);
            return -1;
        }
        void Rewind() override {}
    };
    NoClone source;
    GBufferedInStreamDecorator decorator(source, 4);
    EXPECT_EQ(decorator.Clone(), nullptr);
}

// Here the decorator takes over the source through a unique_ptr. The bytes still belong to data,
// which is declared first and therefore outlives both.
TEST(BufferedInStreamDecorator, RewindStartsOverAndDropsTheMark)
{
    GBuffer data = Bytes("abcdefghij");
    auto memory = std::make_unique<GMemoryInStream>(data);
    GBufferedInStreamDecorator decorator(std::move(memory), 4);
    GBuffer out;
    decorator.SetMark();
    ASSERT_EQ(decorator.Read(out, 7), 7);
    decorator.Rewind();
    EXPECT_EQ(decorator.ReturnToMark(), -1);
    // Rewinding also forgets the chunks read before it, so there is nothing to put back although
    // seven bytes had been read.
    EXPECT_EQ(decorator.PutBack(2), 0);
    ASSERT_EQ(decorator.Read(out, 3), 3);
    EXPECT_EQ(Text(out), "abc");
}

// The memory stream follows the same conventions as the decorator, but it has the whole buffer at
// hand, so put-back and marks are bounded by the start of the data and not by chunks.
TEST(MemoryInStream, ReadsPutsBackAndMarks)
{
    GBuffer empty;
    GMemoryInStream none(empty);
    GBuffer out;
    EXPECT_EQ(none.Read(out, 5), -1);
    EXPECT_EQ(none.GetSize(), 0);

    GBuffer data = Bytes("0123456789");
    GMemoryInStream memory(data);
    EXPECT_EQ(memory.GetSize(), 10);
    ASSERT_EQ(memory.Read(out, 4), 4);
    // Ten are asked for, but the position is 4, so four are put back and reading starts again at
    // "0".
    EXPECT_EQ(memory.PutBack(10), 4);
    ASSERT_EQ(memory.Read(out, 2), 2);
    EXPECT_EQ(Text(out), "01");
    memory.SetMark();
    EXPECT_EQ(memory.Skip(5), 5);
    EXPECT_EQ(memory.ReturnToMark(), 5);
    EXPECT_EQ(memory.ReturnToMark(), -1);
    // The return left the position at 2, so eight bytes remain to be skipped.
    EXPECT_EQ(memory.Skip(100), 8);
    EXPECT_EQ(memory.Read(out, 1), -1);
    EXPECT_EQ(out.GetLength(), 0);
    memory.Rewind();
    ASSERT_EQ(memory.Read(out, 100), 10);
    EXPECT_EQ(Text(out), "0123456789");
}

// Peek shows what a Read would deliver next without moving; Skip within it
// moves like a Read, marks included.
TEST(BufferedInStreamDecorator, PeekShowsTheRestOfTheChunkAndSkipMovesWithinIt)
{
    const std::string text = Pattern(20);
    GBuffer data = Bytes(text);
    GMemoryInStream memory(data);
    GBufferedInStreamDecorator decorator(memory, 8);
    EXPECT_TRUE(decorator.Peek().empty()); // nothing read into memory yet

    GBuffer out;
    ASSERT_EQ(decorator.Read(out, 3), 3);
    // The chunk 0-7 is in memory and the position is 3, which leaves five bytes to show.
    EXPECT_EQ(decorator.Peek(), text.substr(3, 5));
    decorator.SetMark();
    EXPECT_EQ(decorator.Skip(2), 2);
    EXPECT_EQ(decorator.Peek(), text.substr(5, 3));
    EXPECT_EQ(decorator.ReturnToMark(), 2);
    EXPECT_EQ(decorator.Peek(), text.substr(3, 5));

    // A skip past the chunk reads on; the peek then shows the next chunk.
    EXPECT_EQ(decorator.Skip(7), 7);
    EXPECT_EQ(decorator.Peek(), text.substr(10, 6));
    // After a put-back into the previous chunk the peek shows its rest.
    EXPECT_EQ(decorator.PutBack(4), 4);
    // Bytes 8-15 are also in memory, but a peek ends with its chunk. A caller must not take a
    // short peek for the end of the data.
    EXPECT_EQ(decorator.Peek(), text.substr(6, 2));
    ASSERT_EQ(decorator.Read(out, 14), 14);
    EXPECT_EQ(Text(out), text.substr(6));
    EXPECT_TRUE(decorator.Peek().empty());
}

// With no chunks to end it, the peek reaches to the end of the buffer, and there it is empty.
TEST(MemoryInStream, PeekShowsEverythingLeft)
{
    GBuffer data = Bytes("0123456789");
    GMemoryInStream memory(data);
    EXPECT_EQ(memory.Peek(), "0123456789");
    EXPECT_EQ(memory.Skip(7), 7);
    EXPECT_EQ(memory.Peek(), "789");
    EXPECT_EQ(memory.Skip(3), 3);
    EXPECT_TRUE(memory.Peek().empty());
}

// The stream reads a buffer that belongs to the caller, so a clone has to have bytes of its own to
// outlive that buffer. A clone of a clone has to hold as well.
TEST(MemoryInStream, CloneOfBorrowedBufferKeepsItsBytes)
{
    auto data = std::make_unique<GBuffer>(Bytes("abcdef"));
    GMemoryInStream memory(*data);
    GBuffer out;
    ASSERT_EQ(memory.Read(out, 2), 2);
    std::unique_ptr<GInStream> clone(memory.Clone());
    std::unique_ptr<GInStream> cloneOfClone(clone->Clone());
    *data = Bytes("XXXXXX");
    // Overwriting and then destroying the buffer would show in either clone if it still pointed
    // there. The first stream does refer to it and is not read again after this.
    data.reset();
    ASSERT_EQ(clone->Read(out, 10), 4);
    EXPECT_EQ(Text(out), "cdef");
    ASSERT_EQ(cloneOfClone->Read(out, 10), 4);
    EXPECT_EQ(Text(out), "cdef");
}

// Given a pointer, the stream takes over the buffer. The inner block destroys that stream, and the
// clone must keep the bytes alive.
TEST(MemoryInStream, AdoptedBufferIsSharedByClones)
{
    std::unique_ptr<GInStream> clone;
    {
        GMemoryInStream memory(new GBuffer(Bytes("shared")));
        clone.reset(memory.Clone());
    }
    GBuffer out;
    ASSERT_EQ(clone->Read(out, 10), 6);
    EXPECT_EQ(Text(out), "shared");
}

// New data goes behind what the target already holds, and neither Skip nor Rewind moves the place
// of writing. Code that wants a fresh result has to empty the buffer first.
TEST(MemoryOutStream, AppendsWithoutEmptying)
{
    GBuffer target = Bytes("ab");
    GMemoryOutStream out(target);
    EXPECT_EQ(out.Write(GBuffer()), 0);
    EXPECT_EQ(Text(target), "ab");
    EXPECT_EQ(out.Write(Bytes("cd")), 2);
    EXPECT_EQ(out.Skip(5), 0);
    out.Rewind();
    out.Flush();
    EXPECT_EQ(out.Write(Bytes("e")), 1);
    EXPECT_EQ(Text(target), "abcde");

    GMemoryOutStream owning(new GBuffer);
    EXPECT_EQ(owning.Write(Bytes("xyz")), 3);
}
