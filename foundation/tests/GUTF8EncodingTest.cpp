/*
 * Tests UTF-8 validation, conversion to and from UTF-16 and from single-byte encodings, splitting
 * into character codes, and glyph names. Expected results come from hand-written tables, from
 * pieces moved through a padded text, and from random texts judged by utfcpp. The conversions
 * return a status: in these tests 1 stands for a complete result, 2 for one with a zero byte or a
 * substituted character, and 4 for malformed input, which leaves the output empty. Many output
 * buffers start with junk, so a conversion has to replace the old content and not append to it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <utf8.h>

#include "foundation/core/GCharCode.h"
#include "foundation/core/GTable.h"
#include "support/TextTestSupport.h"

using texttest::Bytes;
using texttest::Hex;
using texttest::Units;

namespace
{
GUTF8Encoding* UTF8()
{
    return GUTF8Encoding::GetInstance();
}

TEST(GUTF8EncodingTest, IsValid)
{
    // A zero byte is well-formed UTF-8, yet IsValid refuses it, while ToUnicode converts it and
    // returns 2. The empty buffer and a byte-order mark are valid.
    struct Case
    {
        GBuffer bytes;
        bool valid;
    } cases[] = {
        {GBuffer(), true},
        {Bytes("plain"), true},
        {Bytes({0xC3, 0xA9}), true},              // é
        {Bytes({0xEF, 0xBB, 0xBF}), true},        // byte-order mark
        {Bytes({0xF0, 0x9F, 0x98, 0x80}), true},  // U+1F600
        {Bytes({0xC3, 0x28}), false},             // bad continuation
        {Bytes({0x41, 0x00, 0x42}), false},       // zero byte
        {Bytes({0xED, 0xA0, 0x80}), false},       // encoded surrogate
        {Bytes({0xF4, 0x90, 0x80, 0x80}), false}, // above U+10FFFF
        {Bytes({0xC0, 0xAF}), false},             // overlong
        {Bytes({0xE2, 0x82}), false},             // truncated
        {Bytes({0x80}), false},                   // lone continuation
    };
    for (const Case& c : cases)
        EXPECT_EQ(UTF8()->IsValid(c.bytes), c.valid) << Hex(c.bytes);
}

TEST(GUTF8EncodingTest, ToUnicode)
{
    // U+1F600 shows how a pair is made: less 0x10000 it is 0xF600, whose upper ten bits 0x3D give
    // 0xD83D and whose lower ten bits 0x200 give 0xDE00. A byte-order mark is converted like other
    // characters and not removed. Malformed input yields no units at all, even when a valid "A"
    // comes first.
    struct Case
    {
        GBuffer in;
        GBuffer units;
        int status;
    } cases[] = {
        {GBuffer(), GBuffer(), 1},
        {Bytes("Ab"), Units({0x41, 0x62}), 1},
        {Bytes({0xF0, 0x9F, 0x98, 0x80}), Units({0xD83D, 0xDE00}), 1},
        {Bytes({0x41, 0x00}), Units({0x41, 0x00}), 2},
        {Bytes({0xEF, 0xBB, 0xBF, 0x41}), Units({0xFEFF, 0x41}), 1},
        {Bytes({0xE2, 0x82, 0xAC, 0xC3, 0xBC, 0x7A}), Units({0x20AC, 0xFC, 0x7A}), 1},
        {Bytes({0xC0, 0xAF}), GBuffer(), 4},
        {Bytes({0x41, 0xED, 0xA0, 0x80}), GBuffer(), 4},
        {Bytes({0x41, 0xE2, 0x82}), GBuffer(), 4},
        {Bytes({0xF8, 0x88, 0x80, 0x80, 0x80}), GBuffer(), 4},
    };
    for (const Case& c : cases)
    {
        GBuffer out = Bytes("junk");
        EXPECT_EQ(UTF8()->ToUnicode(c.in, GUnicodeEncoding::GetInstance(), out), c.status) << Hex(c.in);
        EXPECT_EQ(Hex(out), Hex(c.units)) << Hex(c.in);
    }
}

// Texts of ASCII with one piece placed at every offset, so that the piece
// starts, ends or is split at each position of the 8- and 16-byte blocks the
// conversions work in (a sequence starting at 7 or 15 is split at 7/8 or
// 15/16; 30 to 33 cross the second block's end).
constexpr int kOffsets = 40;

// Lower-case letters go before the piece and upper-case ones after it, so a lost or shifted byte
// can be seen in the hex output. Filled(2, piece, 1) gives "ab", the piece, then "A".
GBuffer Filled(int before, const GBuffer& piece, int after)
{
    GBuffer text;
    for (int i = 0; i < before; ++i)
        text += static_cast<char>('a' + i % 26);
    text += piece;
    for (int i = 0; i < after; ++i)
        text += static_cast<char>('A' + i % 26);
    return text;
}

// The counterpart of Filled in UTF-16. Both must use the same letters in the same order, since the
// tests take one as the exact conversion of the other. The piece has to be in units already.
GBuffer FilledUnits(int before, const GBuffer& piece, int after)
{
    GBuffer units;
    for (int i = 0; i < before; ++i)
        units.AppendWideChar(static_cast<unsigned short>('a' + i % 26));
    units += piece;
    for (int i = 0; i < after; ++i)
        units.AppendWideChar(static_cast<unsigned short>('A' + i % 26));
    return units;
}

TEST(GUTF8EncodingTest, CharactersAtEveryOffsetOfTheBlocks)
{
    // Besides common characters the table holds the limits of each length: 0x7FF is the last
    // two-byte character, 0x800 the first and 0xFFFF the last of three bytes, 0xD7FF the last
    // before the surrogates, and 0x10FFFF the last of all. For example, E2 82 AC gives 0x2000 +
    // 0x80 + 0x2C = 0x20AC.
    struct Case
    {
        GBuffer bytes;
        GBuffer units;
    } cases[] = {
        {Bytes({0xC3, 0xA9}), Units({0xE9})},
        {Bytes({0xDF, 0xBF}), Units({0x7FF})},
        {Bytes({0xE0, 0xA0, 0x80}), Units({0x800})},
        {Bytes({0xE2, 0x82, 0xAC}), Units({0x20AC})},
        {Bytes({0xED, 0x9F, 0xBF}), Units({0xD7FF})},
        {Bytes({0xEF, 0xBF, 0xBF}), Units({0xFFFF})},
        {Bytes({0xF0, 0x9F, 0x98, 0x80}), Units({0xD83D, 0xDE00})},
        {Bytes({0xF4, 0x8F, 0xBF, 0xBF}), Units({0xDBFF, 0xDFFF})},
        {Bytes({0xCE, 0xBB, 0xE6, 0x97, 0xA5, 0x20, 0xC3, 0xBC}), Units({0x3BB, 0x65E5, 0x20, 0xFC})},
        // A run of two-byte forms longer than a block, then three-byte ones.
        {Bytes({0xCE, 0x91, 0xCE, 0x92, 0xCE, 0x93, 0xCE, 0x94, 0xCE, 0x95, 0xCE, 0x96, 0xCE, 0x97,
                0xCE, 0x98, 0xCE, 0x99, 0xC2, 0x80, 0xDF, 0xBF, 0xE0, 0xA0, 0x80, 0xE0, 0xBF, 0xBF}),
         Units({0x391, 0x392, 0x393, 0x394, 0x395, 0x396, 0x397, 0x398, 0x399, 0x80, 0x7FF, 0x800, 0xFFF})},
    };
    for (const Case& c : cases)
    {
        for (int offset = 0; offset <= kOffsets; ++offset)
        {
            // The piece ends the text, is followed by a single letter, or is followed by enough
            // letters to bring the fill to 40. At offset 40 the last case equals the first.
            for (int after : {0, 1, kOffsets - offset})
            {
                const GBuffer text = Filled(offset, c.bytes, after);
                const GBuffer expected = FilledUnits(offset, c.units, after);
                SCOPED_TRACE(Hex(text));
                GBuffer units = Bytes("junk");
                EXPECT_EQ(UTF8()->ToUnicode(text, GUnicodeEncoding::GetInstance(), units), 1);
                EXPECT_EQ(Hex(units), Hex(expected));
                EXPECT_TRUE(UTF8()->IsValid(text));
                GBuffer back = Bytes("junk");
                // Converts the expected units and not the result above, so an error in one
                // direction cannot hide an error in the other.
                EXPECT_EQ(UTF8()->ConvertFrom(expected, GUnicodeEncoding::GetInstance(), back), 1);
                EXPECT_EQ(Hex(back), Hex(text));
            }
        }
    }
}

TEST(GUTF8EncodingTest, MalformedBytesAtEveryOffsetFail)
{
    // The fill around a piece is ASCII and can therefore never complete a cut-off sequence. A form
    // is overlong when its value fits into fewer bytes: C0 AF would give 0x2F and C1 BF would give
    // 0x7F, both of which take one byte.
    const GBuffer pieces[] = {
        Bytes({0x80}),                         // lone continuation
        Bytes({0xBF}),                         //
        Bytes({0xFF}),                         // never a lead byte
        Bytes({0xC0, 0xAF}),                   // overlong two bytes
        Bytes({0xE0, 0x80, 0xAF}),             // overlong three bytes
        Bytes({0xF0, 0x80, 0x80, 0xAF}),       // overlong four bytes
        Bytes({0xC3, 0x28}),                   // ASCII where a continuation belongs
        Bytes({0xE2, 0x82}),                   // truncated, then ASCII or the end
        Bytes({0xF0, 0x9F, 0x98}),             //
        Bytes({0xED, 0xA0, 0x80}),             // encoded surrogate
        Bytes({0xF4, 0x90, 0x80, 0x80}),       // above U+10FFFF
        Bytes({0xF8, 0x88, 0x80, 0x80, 0x80}), // five-byte form
        // A run of two-byte forms that ends in a cut-off one or an overlong one.
        Bytes({0xCE, 0x91, 0xCE, 0x92, 0xCE, 0x93, 0xCE, 0x94, 0xCE, 0x95, 0xCE, 0x96, 0xCE, 0x97, 0xCE}),
        Bytes({0xCE, 0x91, 0xCE, 0x92, 0xCE, 0x93, 0xCE, 0x94, 0xCE, 0x95, 0xCE, 0x96, 0xC1, 0xBF}),
        Bytes({0xCE, 0x91, 0xCE, 0x92, 0xCE, 0x93, 0xCE, 0x94, 0xCE, 0x95, 0xCE, 0x96, 0xCE, 0xC0}),
    };
    for (const GBuffer& piece : pieces)
    {
        for (int offset = 0; offset <= kOffsets; ++offset)
        {
            for (int after : {0, 1, kOffsets - offset})
            {
                const GBuffer text = Filled(offset, piece, after);
                SCOPED_TRACE(Hex(text));
                GBuffer units = Bytes("junk");
                EXPECT_EQ(UTF8()->ToUnicode(text, GUnicodeEncoding::GetInstance(), units), 4);
                // Up to 40 valid letters come before the damage, and what was already converted
                // from them must not be left in the output.
                EXPECT_EQ(units.GetLength(), 0);
                EXPECT_FALSE(UTF8()->IsValid(text));
            }
        }
    }
}

TEST(GUTF8EncodingTest, ZeroByteAtEveryOffsetIsKeptAsPartlyConverted)
{
    for (int offset = 0; offset <= kOffsets; ++offset)
    {
        // With the two-byte tail the test also shows that conversion goes on properly after the
        // zero byte and does not stop there.
        for (const GBuffer& tail : {GBuffer(), Bytes({0xC3, 0xA9})})
        {
            GBuffer piece = Bytes({0x00});
            piece += tail;
            GBuffer pieceUnits = Units({0x00});
            if (tail.GetLength() != 0)
                pieceUnits += Units({0xE9});
            const GBuffer text = Filled(offset, piece, kOffsets - offset);
            SCOPED_TRACE(Hex(text));
            GBuffer units;
            EXPECT_EQ(UTF8()->ToUnicode(text, GUnicodeEncoding::GetInstance(), units), 2);
            EXPECT_EQ(Hex(units), Hex(FilledUnits(offset, pieceUnits, kOffsets - offset)));
            EXPECT_FALSE(UTF8()->IsValid(text));

            // The way back treats the zero unit alike: it is kept, and the status is 2 again.
            GBuffer back;
            EXPECT_EQ(UTF8()->ConvertFrom(units, GUnicodeEncoding::GetInstance(), back), 2);
            EXPECT_EQ(Hex(back), Hex(text));
        }
    }
}

TEST(GUTF8EncodingTest, UnpairedSurrogatesAtEveryOffsetFailFromUTF16)
{
    // The fill letters are not surrogates, so they cannot complete a pair with a piece at either
    // end.
    const GBuffer pieces[] = {
        Units({0xD800}),         // a high surrogate before ASCII or the end
        Units({0xDC00}),         // a lone low surrogate
        Units({0xDE00, 0xD83D}), // a pair in the wrong order
        Units({0xD83D, 0xD83D}), // two high surrogates
        // After a run of units that take two bytes each.
        Units({0x391, 0x392, 0x393, 0x394, 0x395, 0x396, 0x397, 0x398, 0x399, 0xDC00}),
    };
    for (const GBuffer& piece : pieces)
    {
        for (int offset = 0; offset <= kOffsets; ++offset)
        {
            for (int after : {0, 1, kOffsets - offset})
            {
                const GBuffer units = FilledUnits(offset, piece, after);
                SCOPED_TRACE(Hex(units));
                GBuffer out = Bytes("junk");
                // Surrogates have no UTF-8 form of their own. The whole conversion fails, and no
                // replacement character is put in.
                EXPECT_EQ(UTF8()->ConvertFrom(units, GUnicodeEncoding::GetInstance(), out), 4);
                EXPECT_EQ(out.GetLength(), 0);
            }
        }
    }
}

// Texts glued together from ASCII runs, characters of every length, stray
// bytes and cut-off sequences: utfcpp's verdict and decoding are the
// reference for validation and for the units.
TEST(GUTF8EncodingTest, AgreesWithUtfcppOnGluedTexts)
{
    // The fixed seed makes a failure repeatable. How the distribution maps the numbers is left to
    // the standard library, so the texts may differ between library implementations.
    std::mt19937 random(20261218);
    // Both limits can be drawn.
    auto pick = [&random](uint32_t low, uint32_t high)
    { return std::uniform_int_distribution<uint32_t>(low, high)(random); };
    // The index picks characters of two, three or four bytes with equal chance. A single draw over
    // the whole range would give four-byte characters nearly every time.
    const uint32_t firsts[] = {0x80, 0x800, 0x10000};
    const uint32_t lasts[] = {0x7FF, 0xFFFF, 0x10FFFF};
    for (int round = 0; round < 20000; ++round)
    {
        std::string text;
        const int pieces = static_cast<int>(pick(1, 12));
        for (int i = 0; i < pieces; ++i)
        {
            // Ten equally likely cases: three add a run of ASCII, four a single character, one a
            // stray byte or a run of two-byte forms, one a shortened character, and the last
            // usually nothing.
            switch (pick(0, 9))
            {
            case 0:
            case 1:
            case 2:
                text.append(pick(0, 20), static_cast<char>(pick(0x20, 0x7E)));
                break;
            case 3:
            case 4:
            case 5:
            case 6:
            {
                const int kind = static_cast<int>(pick(0, 2));
                uint32_t cp = pick(firsts[kind], lasts[kind]);
                // utf8::append throws on a surrogate, so one drawn from the three-byte range is
                // replaced by U+FFFD.
                if (cp >= 0xD800 && cp <= 0xDFFF)
                    cp = 0xFFFD;
                utf8::append(cp, std::back_inserter(text));
                break;
            }
            case 7:
                if (pick(0, 1) == 0)
                {
                    // Such a byte may happen to complete a sequence cut short before it, so the
                    // text is not malformed for certain. That is why the verdict is left to utfcpp
                    // below.
                    text += static_cast<char>(pick(0x80, 0xFF));
                    break;
                }
                // A run of two-byte forms.
                for (uint32_t n = pick(1, 20); n > 0; --n)
                    utf8::append(pick(0x80, 0x7FF), std::back_inserter(text));
                break;
            case 8:
            {
                // A character cut short.
                std::string whole;
                // Every surrogate has the bit 0x800 set, so clearing it keeps the draw clear of
                // them: 0xD800 becomes 0xD000. It also makes small values shorter: 0x841 becomes
                // 0x41, a single byte, and cutting that leaves nothing.
                utf8::append(pick(0x800, 0x10FFFF) & ~0x800u, std::back_inserter(whole));
                text += whole.substr(0, whole.size() - 1);
                break;
            }
            default:
                // Added in one of 21 draws, so that most well-formed texts stay free of zero bytes
                // and can reach status 1.
                if (pick(0, 20) == 0)
                    text += '\0';
                break;
            }
        }
        // The length is passed along because the text may contain zero bytes.
        GBuffer in(text.data(), static_cast<int>(text.size()));
        SCOPED_TRACE(Hex(in));
        const bool wellFormed = utf8::is_valid(text.begin(), text.end());
        // utfcpp accepts a zero byte as valid, so it has to be looked for separately to predict
        // what IsValid and the status will be.
        const bool hasZero = text.find('\0') != std::string::npos;
        EXPECT_EQ(UTF8()->IsValid(in), wellFormed && !hasZero);

        GBuffer units = Bytes("junk");
        const int status = UTF8()->ToUnicode(in, GUnicodeEncoding::GetInstance(), units);
        if (!wellFormed)
        {
            EXPECT_EQ(status, 4);
            EXPECT_EQ(units.GetLength(), 0);
            continue;
        }
        // Reached only for well-formed text, as utf8to16 throws on anything else.
        std::u16string expected;
        utf8::utf8to16(text.begin(), text.end(), std::back_inserter(expected));
        EXPECT_EQ(status, hasZero ? 2 : 1);
        // Has to stop the test on a mismatch, because the comparison after it would read past the
        // end of a shorter buffer.
        ASSERT_EQ(units.GetLength(), static_cast<int>(expected.size() * 2));
        // Compares raw bytes, so the units in the buffer must have the byte order of the machine.
        EXPECT_EQ(std::memcmp(units.GetData(), expected.data(), expected.size() * 2), 0);
    }
}

TEST(GUTF8EncodingTest, ConversionIntoTheSameBufferUsesTheInput)
{
    GBuffer text = Filled(20, Bytes({0xE2, 0x82, 0xAC}), 20);
    const GBuffer original = text;
    // The 43 input bytes become 41 units, which take 82 bytes. Output written straight over the
    // input would overtake the reading and destroy bytes not yet converted.
    EXPECT_EQ(UTF8()->ToUnicode(text, GUnicodeEncoding::GetInstance(), text), 1);
    EXPECT_EQ(Hex(text), Hex(FilledUnits(20, Units({0x20AC}), 20)));
    // The way back shrinks the same buffer from 82 to 43 bytes.
    EXPECT_EQ(GUTF8Encoding::FromUTF16(text, text), 1);
    EXPECT_EQ(Hex(text), Hex(original));
}

TEST(GUTF8EncodingTest, ConvertFromOtherEncodings)
{
    // The meaning of a byte depends on the source: 0x80 is the euro sign in WinAnsi but no
    // character in ASCII, where "@" takes its place. In MacRoman 0x8A is U+00E4, which becomes C3
    // A4.
    struct Case
    {
        GEncoding* source;
        GBuffer in;
        GBuffer out;
        int status;
    } cases[] = {
        {GUnicodeEncoding::GetInstance(), Units({0x48, 0xE9}), Bytes({0x48, 0xC3, 0xA9}), 1},
        {GUnicodeEncoding::GetInstance(), Units({0xD83D, 0xDE00}), Bytes({0xF0, 0x9F, 0x98, 0x80}), 1},
        // An unpaired surrogate cannot become UTF-8.
        {GUnicodeEncoding::GetInstance(), Units({0x41, 0xD800}), GBuffer(), 4},
        // A substituted character is never a complete conversion.
        {GASCIIEncoding::GetInstance(), Bytes({0x41, 0x80}), Bytes("A@"), 2},
        {GASCIIEncoding::GetInstance(), Bytes("abc"), Bytes("abc"), 1},
        {GWinAnsiEncoding::GetInstance(), Bytes({0x80}), Bytes({0xE2, 0x82, 0xAC}), 1},
        {GMacRomanEncoding::GetInstance(), Bytes({0x8A}), Bytes({0xC3, 0xA4}), 1},
        {GUnicodeEncoding::GetInstance(), GBuffer(), GBuffer(), 1},
    };
    for (const Case& c : cases)
    {
        GBuffer out;
        EXPECT_EQ(UTF8()->ConvertFrom(c.in, c.source, out), c.status) << Hex(c.in);
        EXPECT_EQ(Hex(out), Hex(c.out)) << Hex(c.in);
    }
}

TEST(GUTF8EncodingTest, ToUTF8IsACopy)
{
    GBuffer in = Bytes({0xC3, 0xA9});
    GBuffer out;
    EXPECT_EQ(UTF8()->ToUTF8(in, UTF8(), out), 1);
    EXPECT_EQ(out, in);
}

TEST(GUTF8EncodingTest, GetCharCodesHoldsEachCharactersBytes)
{
    GTable<GCharCode> codes;
    // A code holds the bytes of its character in order and not the code point, so the euro sign
    // gives 0xE282AC and not 0x20AC.
    ASSERT_TRUE(UTF8()->GetCharCodes(Bytes({0xE2, 0x82, 0xAC, 0x41, 0xF0, 0x9F, 0x98, 0x80}), codes));
    ASSERT_EQ(codes.GetCount(), 3);
    EXPECT_EQ(codes[0].GetLength(), 3);
    EXPECT_EQ(codes[0].GetValue(), 0xE282ACu);
    EXPECT_EQ(codes[1].GetValue(), 0x41u);
    EXPECT_EQ(codes[2].GetValue(), 0xF09F9880u);

    EXPECT_TRUE(UTF8()->GetCharCodes(GBuffer(), codes));
    EXPECT_EQ(codes.GetCount(), 0);

    // Puts a stale entry into the table, so the failing call below has to clear it. The complete
    // "A" before the cut-off sequence must not be left there either.
    codes.Append(GCharCode(static_cast<unsigned char>(1)));
    EXPECT_FALSE(UTF8()->GetCharCodes(Bytes({0x41, 0xC3}), codes));
    EXPECT_EQ(codes.GetCount(), 0);
    // U+0000 is no complete character code.
    EXPECT_FALSE(UTF8()->GetCharCodes(Bytes({0x41, 0x00}), codes));
    EXPECT_EQ(codes.GetCount(), 0);
}

TEST(GUTF8EncodingTest, GlyphNames)
{
    GCharCode code;
    UTF8()->GetCharCode(GBuffer("Euro"), code);
    EXPECT_EQ(code.GetLength(), 3);
    EXPECT_EQ(code.GetValue(), 0xE282ACu);

    // The code still holds the euro sign from the call above, and an unknown name has to reset it
    // to length 0.
    UTF8()->GetCharCode(GBuffer("no-such-glyph-name"), code);
    EXPECT_EQ(code.GetLength(), 0);

    GBuffer name;
    EXPECT_TRUE(UTF8()->GetGlyphName(GCharCode(0xE282ACu, 3), name));
    EXPECT_EQ(name, GBuffer("Euro"));
    EXPECT_TRUE(UTF8()->GetGlyphName(GCharCode(static_cast<unsigned char>('A')), name));
    EXPECT_EQ(name, GBuffer("A"));
    // C3 28 is not a UTF-8 sequence, so the lookup fails and must also clear the name left from
    // the call before.
    EXPECT_FALSE(UTF8()->GetGlyphName(GCharCode(0xC328u, 2), name));
    EXPECT_EQ(name.GetLength(), 0);
}

TEST(GUTF8EncodingTest, NameAndInstance)
{
    EXPECT_EQ(UTF8()->GetName(), GBuffer("UTF8Encoding"));
    EXPECT_TRUE(UTF8()->IsNamed(GBuffer("UTF8Encoding")));
    EXPECT_FALSE(UTF8()->IsNamed(GBuffer("utf8encoding")));
    // Compares pointers: a lookup by name has to return the shared instance itself and not an
    // equal one.
    EXPECT_EQ(GetEncodingByName(GBuffer("UTF8Encoding")), UTF8());
}
} // namespace
