/*
 * Checks how bytes become lines, words and quoted tokens, and how text is written back as bytes.
 * The reader tests chain a buffer, a memory stream, a buffering decorator and the text reader, and
 * several vary the chunk size so that characters and line ends fall across boundaries. Results are
 * compared as UTF-8, whatever the source encoding was. Success and text are separate answers: a
 * line with invalid bytes still reads as true, but its string has no encoding. The writer tests
 * inspect the target buffer directly or hand it to a reader, and the line end written follows a
 * platform setting.
 */
#include "foundation/io/GBin2TextStream.h"
#include "foundation/io/GBufferedInStreamDecorator.h"
#include "foundation/io/GMemoryInStream.h"
#include "foundation/io/GMemoryOutStream.h"
#include "foundation/io/GText2BinStream.h"
#include "foundation/text/GBufferText.h"
#include "foundation/text/GPlatformEncoding.h"
#include "foundation/text/GString.h"
#include "foundation/text/GUTF8Encoding.h"
#include "foundation/text/GUnicodeEncoding.h"
#include "support/BufferTestSupport.h"
#include "support/TextStreamFixture.h"
#include "foundation/text/GStdStringBridge.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
using buffer_test::Bytes;

std::string Raw(const GBuffer& b)
{
    return ToStdString(b);
}

// The text as UTF-8, for comparisons.
std::string Utf8(const GString& text)
{
    return Raw(text.GetBytes(GUTF8Encoding::GetInstance()));
}

// A reader over a decorated memory stream. The reader reads ahead up to
// 256 units and puts back what it did not use, so the chunk must hold at
// least 512 bytes; chunks of that size make the put-back cross chunk
// boundaries often.
struct Reader
{
    explicit Reader(const std::string& bytes, GEncoding* encoding = nullptr, int chunkSize = 1024)
        : data(Bytes(bytes)), memory(data), buffered(memory, chunkSize), reader(buffered, encoding)
    {
    }
    // Members are built in the order declared here, and each stream is constructed on the member
    // above it. Reordering them would hand a constructor an object that does not exist yet.
    GBuffer data;
    GMemoryInStream memory;
    GBufferedInStreamDecorator buffered;
    GBin2TextStream reader;
};

// Reads until ReadLine returns false. A line with invalid bytes is still counted and comes out as
// "", so this helper cannot tell it from an empty line.
std::vector<std::string> AllLines(GBin2TextStream& reader)
{
    std::vector<std::string> lines;
    GString line;
    while (reader.ReadLine(line))
        lines.push_back(Utf8(line));
    return lines;
}
} // namespace

class TextReader : public TextStreamFixture
{
};

TEST_F(TextReader, DetectsTheEncodingFromTheByteOrderMark)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        GEncoding* encoding;
        std::vector<std::string> lines;
    };
    // The literals with zero bytes need an explicit length, as a plain char pointer would end at
    // the first zero: mark, A, CR and LF make 8 bytes in UTF-16LE. Some literals are split because
    // a hex escape would swallow a following letter such as A or a as another digit. Both byte
    // orders report the same encoding object, so only the decoded "A" shows that the order was
    // recognised. In the last row EF BB is followed by q, which is neither a mark nor valid UTF-8,
    // hence one line without text.
    const Case cases[] = {
        {"empty", "", GPlatformEncoding::GetSystemEncoding(), {}},
        {"UTF-16LE",
         std::string("\xFF\xFE"
                     "A\0\r\0\n\0",
                     8),
         GUnicodeEncoding::GetInstance(),
         {"A"}},
        {"UTF-16BE", std::string("\xFE\xFF\0A\0\n", 6), GUnicodeEncoding::GetInstance(), {"A"}},
        {"UTF-8 mark",
         "\xEF\xBB\xBF"
         "a\xC3\xA9\n",
         GUTF8Encoding::GetInstance(),
         {"a\xC3\xA9"}},
        {"no mark", "ab\ncd", GPlatformEncoding::GetSystemEncoding(), {"ab", "cd"}},
        {"one byte", "x", GPlatformEncoding::GetSystemEncoding(), {"x"}},
        {"two bytes", "xy", GPlatformEncoding::GetSystemEncoding(), {"xy"}},
        {"almost a mark", "\xEF\xBBq", GPlatformEncoding::GetSystemEncoding(), {""}},
    };
    for (const Case& c : cases)
    {
        Reader r(c.bytes, nullptr, 512);
        // Asked before the first line is read: the encoding must be known by then, even for an
        // empty stream.
        EXPECT_EQ(r.reader.GetEncoding(), c.encoding) << c.name;
        EXPECT_EQ(AllLines(r.reader), c.lines) << c.name;
    }
}

TEST_F(TextReader, SystemEncodingWithoutAMarkIsUTF8)
{
    // The literal is split before the e, which would otherwise be read as a third hex digit of the
    // escape.
    Reader r("gr\xC3\xBC\xC3\x9F"
             "e\n");
    GString line;
    ASSERT_TRUE(r.reader.ReadLine(line));
    EXPECT_EQ(Utf8(line), "gr\xC3\xBC\xC3\x9F"
                          "e");
    EXPECT_EQ(line, GString::FromUTF8("gr\xC3\xBC\xC3\x9F"
                                      "e"));
}

TEST_F(TextReader, GivenEncodingConsumesItsMark)
{
    {
        // If the mark were left in the text, the word would begin with U+FEFF and compare as EF BB
        // BF followed by "word".
        Reader r("\xEF\xBB\xBFword rest", GUTF8Encoding::GetInstance());
        GString word;
        ASSERT_TRUE(r.reader.ReadWord(word));
        EXPECT_EQ(Utf8(word), "word");
    }
    {
        Reader r("word rest", GUTF8Encoding::GetInstance());
        GString word;
        ASSERT_TRUE(r.reader.ReadWord(word));
        EXPECT_EQ(Utf8(word), "word");
    }
    {
        // A two-byte stream without a mark is little-endian.
        Reader r(std::string("h\0i\0", 4), GUnicodeEncoding::GetInstance());
        GString word;
        ASSERT_TRUE(r.reader.ReadWord(word));
        EXPECT_EQ(Utf8(word), "hi");
    }
}

TEST_F(TextReader, LineEnds)
{
    struct Case
    {
        const char* name;
        std::string text;
        std::vector<std::string> lines;
    };
    // CR, LF and CR LF each end one line, while LF CR ends two. In "\n\r\n\r" the ends are LF, CR
    // LF and CR, which gives three empty lines. A line end at the very end of the input does not
    // start another line, so "end\r" is a single line.
    const Case cases[] = {
        {"CR CR", "a\r\rb", {"a", "", "b"}},         {"LF CR", "x\n\ry", {"x", "", "y"}},
        {"CR LF", "one\r\ntwo\r\n", {"one", "two"}}, {"LF", "one\ntwo\n\nthree", {"one", "two", "", "three"}},
        {"trailing CR", "end\r", {"end"}},           {"only line ends", "\n\r\n\r", {"", "", ""}},
    };
    for (const Case& c : cases)
    {
        for (int chunk : {512, 1024})
        {
            Reader r(c.text, nullptr, chunk);
            EXPECT_EQ(AllLines(r.reader), c.lines) << c.name << " chunk " << chunk;
        }
    }
    // UTF-16 both ways.
    std::string le("\xFF\xFE", 2), be("\xFE\xFF", 2);
    // Each ASCII character becomes one unit, low byte first in le and high byte first in be. The
    // first CR ends "a", and the following CR LF ends one empty line, not two.
    for (char ch : std::string("a\r\r\nb\nc"))
    {
        le += ch;
        le += '\0';
        be += '\0';
        be += ch;
    }
    for (const std::string& bytes : {le, be})
    {
        Reader r(bytes, nullptr, 512);
        EXPECT_EQ(AllLines(r.reader), (std::vector<std::string>{"a", "", "b", "c"}));
    }
}

TEST_F(TextReader, LongLinesCrossPiecesAndChunks)
{
    std::string longLine;
    for (int i = 0; i < 3000; ++i)
        longLine += static_cast<char>('a' + i % 26);
    // At 3000 characters a line is longer than both the 256-unit piece and the 512-byte chunk, so
    // it has to be joined from many parts without loss. The second copy shows that reading resumes
    // at the right byte after the CR LF.
    Reader r(longLine + "\r\n" + longLine + "\n" + "short", nullptr, 512);
    EXPECT_EQ(AllLines(r.reader), (std::vector<std::string>{longLine, longLine, "short"}));
}

// The reader scans 256-unit pieces 16 bytes at a time and takes the line
// end out of the piece when it can: line ends and characters at every
// position around the block and piece boundaries.
TEST_F(TextReader, LineEndsAtEveryPositionOfThePiece)
{
    const std::string ends[] = {"\r\n", "\r", "\n", "\n\r"};
    // Runs the lengths 0 to 39 and 200 to 300. The first range passes two 16-byte block
    // boundaries, the second passes the 256-unit piece boundary with room on both sides.
    for (int length = 0; length <= 300; ++length)
    {
        if (length == 40)
            length = 200; // the piece's end is what matters from here
        std::string ascii;
        for (int i = 0; i < length; ++i)
            ascii += static_cast<char>('a' + i % 26);
        // The added characters take two and three bytes. With 255 letters in front, C3 is byte 256
        // of the line and A9 is byte 257, so the character itself is split by the piece boundary.
        for (const std::string& line : {ascii, ascii + "\xC3\xA9", ascii + "\xE2\x82\xAC!"})
        {
            for (const std::string& end : ends)
            {
                // LF CR ends two lines, the second one empty.
                std::vector<std::string> expected{line, "next"};
                if (end == "\n\r")
                    expected = {line, "", "next", ""};
                for (int chunk : {512, 1024})
                {
                    Reader r(line + end + "next" + end, GUTF8Encoding::GetInstance(), chunk);
                    EXPECT_EQ(AllLines(r.reader), expected)
                        << "length " << line.size() << " end " << end.size() << " chunk " << chunk;
                }
            }
        }
    }
}

TEST_F(TextReader, InvalidBytesAtEveryPositionOfThePieceGiveNoText)
{
    for (int length = 0; length <= 300; ++length)
    {
        if (length == 40)
            length = 200;
        // The first two are sequences cut short, the third is a byte that cannot occur in UTF-8.
        // The LF comes where a continuation byte is due, and it must still end the line instead of
        // being swallowed by the broken character.
        for (const std::string& bad : {std::string("\xC3"), std::string("\xE2\x82"), std::string("\xFF")})
        {
            const std::string line = std::string(static_cast<size_t>(length), 'k') + bad;
            Reader r(line + "\nnext\n", GUTF8Encoding::GetInstance(), 512);
            GString text;
            ASSERT_TRUE(r.reader.ReadLine(text));
            // A null encoding is how the string says that it holds no text; the return value of
            // ReadLine does not show it.
            EXPECT_EQ(text.GetEncoding(), nullptr) << "length " << length << " bad " << bad.size();
            ASSERT_TRUE(r.reader.ReadLine(text));
            // The damage stays within its own line: reading goes on right after the line end.
            EXPECT_EQ(Utf8(text), "next");
        }
    }
}

// The reader takes a line from the bytes its source holds in memory when the
// line ends among them, and reads pieces otherwise: on a bare memory stream
// and on chunks of several sizes (line ends and characters split between
// chunks) both give the same lines, invalid ones included.
TEST_F(TextReader, LinesAreTheSameWhateverTheSourceHoldsInMemory)
{
    std::string text;
    std::vector<std::string> expected;
    unsigned x = 11;
    const std::string pieces[] = {"ab", "\xC3\xA9", "\xE2\x82\xAC", " ", "\t", "xyz0123456789"};
    const std::string ends[] = {"\n", "\r\n", "\r"};
    for (int i = 0; i < 400; ++i)
    {
        std::string line;
        // A linear congruential step on an unsigned value wraps without undefined behaviour, and
        // the fixed start makes every run produce the same text. The choices use bits from 16 up
        // because the lowest bits of such a sequence repeat after very few steps.
        x = x * 1664525u + 1013904223u;
        // Never empty: an empty line after a lone CR would make CR LF.
        const int count = 1 + static_cast<int>((x >> 16) % 40);
        for (int k = 0; k < count; ++k)
        {
            x = x * 1664525u + 1013904223u;
            line += pieces[(x >> 16) % 6];
        }
        const bool invalid = i % 37 == 5;
        if (invalid)
            line += "\xFF";
        text += line + ends[i % 3];
        expected.push_back(invalid ? std::string("<invalid>") : line);
    }

    // Unlike AllLines, this puts a placeholder in for a line without text, so an invalid line
    // cannot pass for an empty one.
    auto linesOf = [](GBin2TextStream& reader)
    {
        std::vector<std::string> lines;
        GString line;
        while (reader.ReadLine(line))
            lines.push_back(line.GetEncoding() == nullptr ? std::string("<invalid>") : Utf8(line));
        return lines;
    };
    GBuffer data = Bytes(text);
    {
        GMemoryInStream memory(data);
        GBin2TextStream reader(memory, GUTF8Encoding::GetInstance());
        EXPECT_EQ(linesOf(reader), expected) << "memory stream";
    }
    // 513, 700 and 4099 are not multiples of the 256-unit piece, so the chunk boundaries drift
    // against the pieces and cut lines at changing places.
    for (int chunk : {512, 513, 700, 1024, 4099})
    {
        Reader r(text, GUTF8Encoding::GetInstance(), chunk);
        EXPECT_EQ(linesOf(r.reader), expected) << "chunk " << chunk;
    }
}

TEST_F(TextReader, MarksSpanLinesTakenInPlace)
{
    for (int chunk : {512, 1024})
    {
        Reader r("one\ntwo\nthree\n", GUTF8Encoding::GetInstance(), chunk);
        GString line;
        ASSERT_TRUE(r.reader.ReadLine(line));
        r.reader.SetMark();
        ASSERT_TRUE(r.reader.ReadLine(line));
        ASSERT_TRUE(r.reader.ReadLine(line));
        // The result is the number of bytes gone back over: "two\n" is 4 and "three\n" is 6. Lines
        // taken straight from the source's memory must be counted as well, or the mark would be
        // missed.
        EXPECT_EQ(r.reader.ReturnToMark(), 10) << "chunk " << chunk;
        ASSERT_TRUE(r.reader.ReadLine(line));
        EXPECT_EQ(Utf8(line), "two");
    }
}

TEST_F(TextReader, TheLineBufferIsReused)
{
    Reader r("first line\nsecond\nthird line here\n");
    GString line;
    ASSERT_TRUE(r.reader.ReadLine(line));
    ASSERT_TRUE(r.reader.ReadLine(line));
    const GString kept = line; // a copy keeps its text while the reader goes on
    ASSERT_TRUE(r.reader.ReadLine(line));
    EXPECT_EQ(Utf8(line), "third line here");
    // The third line is longer than the second, so if the copy still shared storage that the
    // reader refills, its text would have changed by now.
    EXPECT_EQ(Utf8(kept), "second");
    EXPECT_FALSE(r.reader.ReadLine(line));
}

TEST_F(TextReader, WordsAndWhitespace)
{
    Reader r(" \t key value\r\n  \tnext");
    GString word;
    // ReadWord passes over leading blanks and tabs by itself, and stops before the whitespace that
    // ends the word.
    ASSERT_TRUE(r.reader.ReadWord(word));
    EXPECT_EQ(Utf8(word), "key");
    ASSERT_TRUE(r.reader.ReadWord(word));
    EXPECT_EQ(Utf8(word), "value");
    EXPECT_EQ(r.reader.SkipWhitespace(false), 0); // stops at the CR
    // Counts CR, LF, two spaces and a tab. Without the flag the line end is a barrier, which lets
    // a caller stay within the current line.
    EXPECT_EQ(r.reader.SkipWhitespace(true), 5);
    ASSERT_TRUE(r.reader.ReadWord(word));
    EXPECT_EQ(Utf8(word), "next");
    EXPECT_FALSE(r.reader.ReadWord(word));
}

TEST_F(TextReader, ReadUpToAndSkipCharacters)
{
    Reader r("xxyyz=value;rest");
    // The argument is a set of characters, not a sequence: both x and both y are skipped, and z
    // stops the run.
    EXPECT_EQ(r.reader.SkipCharacters(GString("xy")), 4);
    GString part;
    // The delimiter that stops the read stays in the stream, so it has to be skipped before the
    // next call. Without that, ReadUpTo would meet the same '=' again at once.
    ASSERT_TRUE(r.reader.ReadUpTo(GString("=;"), part));
    EXPECT_EQ(Utf8(part), "z");
    EXPECT_EQ(r.reader.SkipCharacters(GString("=")), 1);
    ASSERT_TRUE(r.reader.ReadUpTo(GString("=;"), part));
    EXPECT_EQ(Utf8(part), "value");
    // The leftover ';' is ordinary text for this delimiter set. When no delimiter turns up, the
    // rest of the input is returned with true, and false comes only once nothing is left.
    ASSERT_TRUE(r.reader.ReadUpTo(GString("#"), part));
    EXPECT_EQ(Utf8(part), ";rest");
    EXPECT_FALSE(r.reader.ReadUpTo(GString("#"), part));
}

TEST_F(TextReader, InvalidBytesGiveNoText)
{
    // C3 opens a two-byte character, but '(' is 0x28 and lies outside the continuation range 80 to
    // BF, so the second line cannot be decoded.
    Reader r("ok\n\xC3(\nafter\n", GUTF8Encoding::GetInstance());
    GString line;
    ASSERT_TRUE(r.reader.ReadLine(line));
    EXPECT_EQ(Utf8(line), "ok");
    ASSERT_TRUE(r.reader.ReadLine(line)); // still true, but no text
    EXPECT_EQ(line.GetEncoding(), nullptr);
    ASSERT_TRUE(r.reader.ReadLine(line));
    EXPECT_EQ(Utf8(line), "after");
}

TEST_F(TextReader, QuotedTokenWithEveryEscape)
{
    // "a\"b\\c\td\ne\qf" followed by more text
    Reader r("\"a\\\"b\\\\c\\td\\ne\\qf\\'g'\" tail");
    GString token;
    ASSERT_TRUE(r.reader.ReadQuotedString(token));
    // The known escapes are replaced by their characters, while the unknown \q keeps its
    // backslash. An apostrophe needs no escape inside double quotes, but an escaped one is
    // accepted too.
    EXPECT_EQ(Utf8(token), "a\"b\\c\td\ne\\qf'g'");
    // The bytes after the closing quote are read by the next call.
    GString word;
    ASSERT_TRUE(r.reader.ReadWord(word));
    EXPECT_EQ(Utf8(word), "tail");
}

TEST_F(TextReader, QuotedTokenFollowsThePlatformLineEnd)
{
    LineEndScope crOnly(1, false);
    Reader r("\"a\\nb\"");
    GString token;
    ASSERT_TRUE(r.reader.ReadQuotedString(token));
    // The \n escape stands for the platform's line end and not for a fixed LF, so with the CR
    // setting in force it decodes to a CR.
    EXPECT_EQ(Utf8(token), "a\rb");
}

TEST_F(TextReader, QuotedTokenEdges)
{
    GString token;
    {
        Reader r("\"abc");
        // A missing closing quote gives false, yet the token keeps what was read. Callers must go
        // by the return value, since the text alone looks complete.
        EXPECT_FALSE(r.reader.ReadQuotedString(token));
        EXPECT_EQ(Utf8(token), "abc");
    }
    {
        Reader r("\"abc\\");
        EXPECT_FALSE(r.reader.ReadQuotedString(token));
        // The backslash has nothing left to escape, so it is kept as text.
        EXPECT_EQ(Utf8(token), "abc\\");
    }
    {
        // Not a quote: nothing is consumed and the token is no text.
        Reader r("key \"v\"");
        EXPECT_FALSE(r.reader.ReadQuotedString(token));
        EXPECT_EQ(token.GetEncoding(), nullptr);
        GString word;
        ASSERT_TRUE(r.reader.ReadWord(word));
        EXPECT_EQ(Utf8(word), "key");
    }
    {
        Reader r("");
        EXPECT_FALSE(r.reader.ReadQuotedString(token));
    }
    {
        // Two adjacent quotes are a complete empty token and not an escaped quote. The first call
        // therefore returns true with empty text, and the third quote opens the next token.
        Reader r("\"\"\"x\"");
        ASSERT_TRUE(r.reader.ReadQuotedString(token));
        EXPECT_TRUE(token.IsEmpty());
        ASSERT_TRUE(r.reader.ReadQuotedString(token));
        EXPECT_EQ(Utf8(token), "x");
    }
    {
        // A backslash at the end of a 256-unit piece escapes the first unit of
        // the next piece.
        std::string body(255, 'p');
        // Counted from after the opening quote, 255 letters and the backslash fill 256 units,
        // which leaves the t to the next piece. Without the escape state carried over, the token
        // would keep a backslash and a t.
        Reader r("\"" + body + "\\tq\"");
        ASSERT_TRUE(r.reader.ReadQuotedString(token));
        EXPECT_EQ(Utf8(token), body + "\tq");
    }
}

TEST_F(TextReader, QuotedTokensInUTF16)
{
    std::string bytes("\xFF\xFE", 2);
    // Widens each ASCII character to a little-endian unit behind the FF FE mark, so the quotes and
    // backslashes have to be recognised as units, not as single bytes.
    for (char ch : std::string("\"k\\t\\\"\" \"v\""))
    {
        bytes += ch;
        bytes += '\0';
    }
    Reader r(bytes, nullptr, 512);
    GString token;
    ASSERT_TRUE(r.reader.ReadQuotedString(token));
    EXPECT_EQ(Utf8(token), "k\t\"");
    // The space takes two bytes here, but the count is in characters.
    EXPECT_EQ(r.reader.SkipWhitespace(false), 1);
    ASSERT_TRUE(r.reader.ReadQuotedString(token));
    EXPECT_EQ(Utf8(token), "v");
}

TEST_F(TextReader, ReadCharactersAndRawBytes)
{
    Reader r("abcdef");
    GString text;
    EXPECT_EQ(r.reader.ReadCharacters(4, text), 4);
    EXPECT_EQ(Utf8(text), "abcd");
    // A request for more than is left returns what there is. Only a call that starts at the end
    // gives -1, so a short count is not yet the end signal.
    EXPECT_EQ(r.reader.ReadCharacters(4, text), 2);
    EXPECT_EQ(Utf8(text), "ef");
    EXPECT_EQ(r.reader.ReadCharacters(4, text), -1);
    EXPECT_EQ(Utf8(text), "ef"); // unchanged at the end
    EXPECT_EQ(r.reader.Clone(), nullptr);

    Reader raw("xyz");
    GBuffer out;
    EXPECT_EQ(raw.reader.Read(out, 2), 2);
    EXPECT_EQ(Raw(out), "xy");
    // Putting one byte back makes y the next byte, so the mark stands before it. Both later reads
    // therefore yield "yz", and each read replaces the contents of the buffer instead of adding to
    // them.
    EXPECT_EQ(raw.reader.PutBack(1), 1);
    raw.reader.SetMark();
    EXPECT_EQ(raw.reader.Read(out, 5), 2);
    EXPECT_EQ(raw.reader.ReturnToMark(), 2);
    EXPECT_EQ(raw.reader.Read(out, 5), 2);
    EXPECT_EQ(Raw(out), "yz");
}

TEST_F(TextReader, SetEncodingRunsTheSetUpAgain)
{
    Reader r("head\n\xEF\xBB\xBFsecond\n", GPlatformEncoding::GetSystemEncoding());
    GString line;
    ASSERT_TRUE(r.reader.ReadLine(line));
    // Detection looks at the current position, not at the start of the stream. It works only if
    // bytes read ahead while finding the end of "head" have been given back, so that the mark
    // comes next.
    r.reader.SetEncoding(nullptr); // detects the UTF-8 mark here
    EXPECT_EQ(r.reader.GetEncoding(), GUTF8Encoding::GetInstance());
    ASSERT_TRUE(r.reader.ReadLine(line));
    EXPECT_EQ(Utf8(line), "second");
}

class TextWriter : public TextStreamFixture
{
};

TEST_F(TextWriter, WritesMarkTextAndPlatformLineEnd)
{
    {
        GBuffer target;
        GMemoryOutStream out(target);
        GText2BinStream writer(out, GUnicodeEncoding::GetInstance(), true);
        writer.WriteString(GString("AB"));
        writer.WriteLineEnd();
        // Two bytes of mark and two each for A, B and LF make 8. The length is passed because the
        // zero bytes would otherwise cut the expected string short.
        EXPECT_EQ(Raw(target), std::string("\xFF\xFE"
                                           "A\0B\0\n\0",
                                           8));
    }
    {
        GBuffer target;
        GMemoryOutStream out(target);
        // The same flag that produced FF FE for UTF-16 adds nothing for UTF-8: the output starts
        // directly with "AB".
        GText2BinStream writer(out, GUTF8Encoding::GetInstance(), true);
        writer.WriteString("AB");
        writer.WriteLineEnd();
        writer.WriteString(GString::FromUTF8("\xC3\xA9"));
        EXPECT_EQ(Raw(target), "AB\n\xC3\xA9");
    }
    {
        LineEndScope crLf(1, true);
        GBuffer target;
        GMemoryOutStream out(target);
        GText2BinStream writer(out, GUTF8Encoding::GetInstance(), false);
        writer.WriteLineEnd();
        EXPECT_EQ(Raw(target), "\r\n");
    }
}

TEST_F(TextWriter, QuotedStrings)
{
    struct Case
    {
        std::string text;
        std::string written;
    };
    // CR LF collapses into a single \n escape, so "\n\r\n" is written as two escapes and not
    // three. The original kind of line end is lost in quoted text. The apostrophe is written bare,
    // although the reader would also take it escaped.
    const Case cases[] = {
        {"a\tb\r\nc\"\\", "\"a\\tb\\nc\\\"\\\\\""},
        {"", "\"\""},
        {"\n\r\n", "\"\\n\\n\""},
        {"it's", "\"it's\""},
    };
    for (const Case& c : cases)
    {
        GBuffer target;
        GMemoryOutStream out(target);
        GText2BinStream writer(out, GUTF8Encoding::GetInstance(), true);
        writer.WriteQuotedString(GString::FromUTF8(c.text.data(), static_cast<int>(c.text.size())));
        EXPECT_EQ(Raw(target), c.written) << c.text;
    }
}

TEST_F(TextWriter, WhatTheWriterWritesTheReaderReadsBack)
{
    const std::vector<std::string> texts = {"plain",       "tab\there", "quote\"and\\backslash", "line\nend",
                                            "caf\xC3\xA9", "",          "\xE2\x82\xAC 5"};
    // The casts give both pointers the common base type; a braced list in a range-for needs
    // elements of one type.
    for (GEncoding* encoding : {static_cast<GEncoding*>(GUTF8Encoding::GetInstance()),
                                static_cast<GEncoding*>(GUnicodeEncoding::GetInstance())})
    {
        GBuffer target;
        {
            GMemoryOutStream out(target);
            GText2BinStream writer(out, encoding, true);
            for (const std::string& t : texts)
            {
                writer.WriteQuotedString(GString::FromUTF8(t.data(), static_cast<int>(t.size())));
                writer.WriteString(" ");
                writer.WriteString(GString::FromUTF8(t.data(), static_cast<int>(t.size())));
                writer.WriteLineEnd();
            }
        }
        GMemoryInStream memory(target);
        // A UTF-16 target carries a mark, so its reader is given no encoding and has to detect it.
        // The UTF-8 target has no mark, so its encoding is named.
        GBin2TextStream reader(memory, encoding == GUTF8Encoding::GetInstance() ? encoding : nullptr);
        for (const std::string& t : texts)
        {
            GString token;
            ASSERT_TRUE(reader.ReadQuotedString(token)) << t;
            EXPECT_EQ(Utf8(token), t);
            // Removes the one space written between token and plain text. No text in the list
            // begins with a blank or tab, which would be lost here as well.
            reader.SkipWhitespace(false);
            if (t.find('\n') == std::string::npos)
            {
                GString rest;
                ASSERT_TRUE(reader.ReadLine(rest));
                EXPECT_EQ(Utf8(rest), t);
            }
            else
            {
                // The plain copy of "line\nend" holds a real line end and so fills two lines. Both
                // must be read, or every later token would be looked for in the wrong place.
                GString rest;
                ASSERT_TRUE(reader.ReadLine(rest));
                ASSERT_TRUE(reader.ReadLine(rest));
            }
        }
        GString none;
        // Checks that the final line end leaves no extra empty line behind.
        EXPECT_FALSE(reader.ReadLine(none));
    }
}

TEST(TextWriterAfterStart, WritesLFAsTheLineEnd)
{
    // Declared first, so it is destroyed last, after the streams and strings that are created
    // while it exists.
    GBasicFramework foundation;
    GBuffer target;
    GMemoryOutStream out(target);
    GText2BinStream writer(out, GUTF8Encoding::GetInstance(), true);
    writer.WriteString("a");
    writer.WriteLineEnd();
    writer.WriteQuotedString(GString("x\ry"));
    // A lone CR is escaped as \n too, so after reading back it has become an LF: "x\ry" returns as
    // "x\ny".
    EXPECT_EQ(Raw(target), "a\n\"x\\ny\"");

    // Read back, the escaped line end is the platform's too.
    GMemoryInStream memory(target);
    GBin2TextStream reader(memory, nullptr);
    GString text;
    ASSERT_TRUE(reader.ReadLine(text));
    ASSERT_TRUE(reader.ReadQuotedString(text));
    EXPECT_EQ(Utf8(text), "x\ny");
}
