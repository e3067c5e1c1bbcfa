/*
 * Checks the Linux platform encodings: the factory hands out one cached object per encoding
 * number, and that object converts to and from UTF-16, normalizes text and maps glyph names. The
 * helpers Factory and Encoding go through the process-wide factory instance, so the tests share
 * its cache and need the platform started beforehand. The conversion tests compare output bytes as
 * hex together with a status: 1 goes with a finished conversion, 2 with a kept prefix and 4 with
 * no output.
 */
#include <sys/resource.h>

#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/core/GCharCode.h"
#include "foundation/platform/linux/PLinuxPlatformEncoding.h"
#include "foundation/text/GBufferText.h"
#include "foundation/text/GPlatformEncodingFactory.h"
#include "support/TextTestSupport.h"

using texttest::Bytes;
using texttest::Hex;
using texttest::Units;

namespace
{
PLinuxPlatformEncodingFactory* Factory()
{
    // The downcast is unchecked, so it holds only while the installed factory is the Linux one.
    return static_cast<PLinuxPlatformEncodingFactory*>(GPlatformEncodingFactory::GetInstance());
}

PLinuxPlatformEncoding* Encoding(uint32_t number)
{
    return Factory()->GetEncoding(number);
}

TEST(PLinuxPlatformEncodingTest, NamesAndCache)
{
    // The name carries the number in decimal: 0x421 is 4 * 256 + 2 * 16 + 1 = 1057.
    EXPECT_EQ(Encoding(0x421)->GetName(), GBuffer("MacPlatformEncoding_TextEncoding1057"));
    EXPECT_EQ(Encoding(0)->GetName(), GBuffer("MacPlatformEncoding_TextEncoding0"));
    EXPECT_EQ(Encoding(0x100)->GetName(), GBuffer("MacPlatformEncoding_TextEncoding256"));
    // These compare pointers, not contents: callers may rely on one number giving the same object
    // each time.
    EXPECT_EQ(Encoding(0x421), Encoding(0x421));
    EXPECT_NE(Encoding(0), Encoding(1));
    EXPECT_EQ(Factory()->GetShiftJISEncoding(), Encoding(1));
    EXPECT_EQ(Factory()->GetWindowsJapaneseEncoding(), Encoding(0x421));
    EXPECT_EQ(Factory()->GetSystemEncoding(), Encoding(PLinuxPlatformEncoding::kUTF8));
    EXPECT_EQ(Factory()->GetDefaultEncoding(), Factory()->GetSystemEncoding());
    EXPECT_EQ(GPlatformEncoding::GetSystemEncoding(), Factory()->GetSystemEncoding());
}

// Readers on several threads ask for encodings at once; each number still
// gets exactly one object.
TEST(PLinuxPlatformEncodingTest, FactoryServesThreadsAtOnce)
{
    constexpr int kThreads = 8;
    std::vector<std::thread> threads;
    // Sized before any thread starts, so the outer vector never reallocates, and each thread
    // appends only to its own inner vector. That is why no lock is needed here.
    std::vector<std::vector<GEncoding*>> seen(kThreads);
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [t, &seen]
            {
                // All eight threads ask for the same 64 numbers, 0x3000 to 0x303F, which no other
                // test in this file requests. The threads therefore compete to create the objects
                // instead of finding them cached.
                for (uint32_t number = 0x3000; number < 0x3040; ++number)
                    seen[t].push_back(Factory()->GetEncoding(number));
                seen[t].push_back(Factory()->GetSystemEncoding());
                seen[t].push_back(Factory()->GetShiftJISEncoding());
            });
    // Joining first makes the threads' writes to seen visible to the comparisons below.
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 1; t < kThreads; ++t)
        EXPECT_EQ(seen[t], seen[0]);
    // The Shift-JIS object was pushed last, so the back element must be number 1.
    EXPECT_EQ(seen[0].back(), Encoding(1));
}

TEST(PLinuxPlatformEncodingTest, ToUnicode)
{
    // Bad input loses everything, even the part that was readable: 41 82 ends in a lead byte
    // without its second byte, so the leading 0x41 is not delivered either and the status is 4. An
    // encoding number without a converter still yields an object, whose conversions then fail the
    // same way.
    struct Case
    {
        const char* what;
        uint32_t number;
        GBuffer in;
        GBuffer units;
        int status;
    } cases[] = {
        {"sjis hiragana a", 1, Bytes({0x82, 0xA0}), Units({0x3042}), 1},
        {"sjis ideographic space", 1, Bytes({0x81, 0x40}), Units({0x3000}), 1},
        {"sjis half-width katakana", 1, Bytes({0x41, 0xB1}), Units({0x41, 0xFF71}), 1},
        {"sjis truncated", 1, Bytes({0x41, 0x82}), GBuffer(), 4},
        {"cp932 NEC circled one", 0x421, Bytes({0x87, 0x40}), Units({0x2460}), 1},
        {"cp932 wave dash", 0x421, Bytes({0x81, 0x60}), Units({0xFF5E}), 1},
        {"macroman e acute", 0, Bytes({0x8E, 0x41}), Units({0xE9, 0x41}), 1},
        {"macroman apple logo", 0, Bytes({0xF0}), Units({0xF8FF}), 1},
        {"utf16", 0x100, Units({0x41, 0x3042}), Units({0x41, 0x3042}), 1},
        {"utf16 odd", 0x100, Bytes({0x41, 0x00, 0x42}), GBuffer(), 4},
        {"utf8 system", PLinuxPlatformEncoding::kUTF8, Bytes({0xC3, 0xA9}), Units({0xE9}), 1},
        {"utf8 broken", PLinuxPlatformEncoding::kUTF8, Bytes({0xC3}), GBuffer(), 4},
        {"empty", 1, GBuffer(), GBuffer(), 1},
        {"no converter", 0x7777, Bytes("a"), GBuffer(), 4},
    };
    for (const Case& c : cases)
    {
        // Old content in the buffer shows that the result replaces it, including in the rows that
        // expect nothing.
        GBuffer out = Bytes("junk");
        EXPECT_EQ(Encoding(c.number)->ToUnicode(c.in, GUnicodeEncoding::GetInstance(), out), c.status)
            << c.what;
        EXPECT_EQ(Hex(out), Hex(c.units)) << c.what;
    }
}

// Out of UTF-16 the platform encodings stop before the first character they
// cannot hold: nothing is substituted.
TEST(PLinuxPlatformEncodingTest, FromUnicodeStopsAtFirstUnmappable)
{
    // Units 3042 AC00 3042 into Shift-JIS give 82 A0 for the first, then stop at the Hangul
    // syllable, so the last unit is never converted and the status is 2. With the unmappable unit
    // in front there is no prefix to keep, hence 4. In the odd-length row, 41 00 is the
    // little-endian unit 0x0041 and the lone 42 is dropped with status 1, whereas ToUnicode
    // refuses the same bytes under 0x100.
    struct Case
    {
        const char* what;
        uint32_t number;
        GBuffer units;
        GBuffer out;
        int status;
    } cases[] = {
        {"macroman cyrillic", 0, Units({0x41, 0x416, 0x42}), Bytes({0x41}), 2},
        {"sjis cyrillic", 1, Units({0x41, 0x416, 0x42}), Bytes({0x41, 0x84, 0x47, 0x42}), 1},
        {"macroman first unmappable", 0, Units({0x3042, 0x41}), GBuffer(), 4},
        {"sjis hiragana", 1, Units({0x3042}), Bytes({0x82, 0xA0}), 1},
        {"sjis hangul stops", 1, Units({0x3042, 0xAC00, 0x3042}), Bytes({0x82, 0xA0}), 2},
        {"cp932 circled one", 0x421, Units({0x2460}), Bytes({0x87, 0x40}), 1},
        {"cp932 emoji stops", 0x421, Units({0x41, 0xD83D, 0xDE00}), Bytes({0x41}), 2},
        {"utf8 lone surrogate stops", PLinuxPlatformEncoding::kUTF8, Units({0x41, 0xD800, 0x42}),
         Bytes({0x41}), 2},
        {"utf16 round trip", 0x100, Units({0x41, 0xD83D, 0xDE00}), Units({0x41, 0xD83D, 0xDE00}), 1},
        {"odd last byte ignored", 0, Bytes({0x41, 0x00, 0x42}), Bytes({0x41}), 1},
        {"empty", 0, GBuffer(), GBuffer(), 1},
    };
    for (const Case& c : cases)
    {
        GBuffer out = Bytes("junk");
        EXPECT_EQ(Encoding(c.number)->FromUnicode(c.units, out), c.status) << c.what;
        EXPECT_EQ(Hex(out), Hex(c.out)) << c.what;
    }
}

// Converting into a platform encoding through ConvertFrom keeps the rule:
// the direct conversion stops, and the glyph-name fallback cannot rescue a
// character the encoding lacks.
TEST(PLinuxPlatformEncodingTest, ConvertFromKeepsTheStopRule)
{
    // One buffer serves all four calls, so the failing call must also clear the 0x41 left by the
    // call before it.
    GBuffer out;
    EXPECT_EQ(Encoding(0)->ConvertFrom(Units({0x41, 0x416, 0x42}), GUnicodeEncoding::GetInstance(), out), 2);
    EXPECT_EQ(Hex(out), Hex(Bytes({0x41})));
    // C3 A9 is U+00E9, which Shift-JIS lacks: the 0x41 before it survives with status 2. The next
    // call starts with that character and so gets 4.
    EXPECT_EQ(Encoding(1)->ConvertFrom(Bytes({0x41, 0xC3, 0xA9, 0x42}), GUTF8Encoding::GetInstance(), out),
              2);
    EXPECT_EQ(Hex(out), Hex(Bytes({0x41})));
    EXPECT_EQ(Encoding(1)->ConvertFrom(Bytes({0xC3, 0xA9}), GUTF8Encoding::GetInstance(), out), 4);
    EXPECT_EQ(out.GetLength(), 0);
    EXPECT_EQ(Encoding(1)->ConvertFrom(Bytes({0xE3, 0x81, 0x82}), GUTF8Encoding::GetInstance(), out), 1);
    EXPECT_EQ(Hex(out), Hex(Bytes({0x82, 0xA0})));
}

TEST(PLinuxPlatformEncodingTest, Normalization)
{
    struct Case
    {
        const char* what;
        GBuffer in;
        // 0 asks for canonical composition (C), 1 for the compatibility form (KC): U+FB01 stays
        // whole under 0 and becomes 66 69 under 1.
        int compatible;
        GBuffer out;
    } cases[] = {
        {"compose e acute", Units({0x65, 0x301}), 0, Units({0xE9})},
        {"ligature kept in C", Units({0xFB01}), 0, Units({0xFB01})},
        {"ligature split in KC", Units({0xFB01}), 1, Units({0x66, 0x69})},
        {"hangul jamo compose", Units({0x1100, 0x1161}), 0, Units({0xAC00})},
        {"full-width KC", Units({0xFF21}), 1, Units({0x41})},
        {"already normal", Units({0x41, 0xE9}), 0, Units({0x41, 0xE9})},
        {"empty", GBuffer(), 0, GBuffer()},
    };
    for (const Case& c : cases)
    {
        // Normalization works in place, so each case's constant input is copied first.
        GBuffer text = c.in;
        Encoding(0x421)->NormalizeUnicode(text, c.compatible);
        EXPECT_EQ(Hex(text), Hex(c.out)) << c.what;
    }
}

TEST(PLinuxPlatformEncodingTest, GlyphNames)
{
    GBuffer name;
    EXPECT_TRUE(Encoding(0)->GetGlyphName(GCharCode(static_cast<unsigned char>(0x41)), name));
    EXPECT_EQ(name, GBuffer("A"));
    // The argument type sets the code's width: unsigned char above gives a one-byte code, unsigned
    // short a two-byte one. Shift-JIS 0x8140 is U+3000, so both encodings must agree on its name.
    EXPECT_TRUE(Encoding(1)->GetGlyphName(GCharCode(static_cast<unsigned short>(0x8140)), name));
    GBuffer ideographicSpace;
    GUnicodeEncoding::GetInstance()->GetGlyphName(GCharCode(static_cast<unsigned short>(0x3000)),
                                                  ideographicSpace);
    EXPECT_EQ(name, ideographicSpace);
    // An empty code has no name, and the name left from the lookup above must be cleared.
    EXPECT_FALSE(Encoding(0)->GetGlyphName(GCharCode(), name));
    EXPECT_EQ(name.GetLength(), 0);

    GCharCode code;
    Encoding(0)->GetCharCode(GBuffer("eacute"), code);
    EXPECT_EQ(code.GetLength(), 1);
    EXPECT_EQ(code.GetValue(), 0x8Eu);
    Encoding(0)->GetCharCode(GBuffer("afii10024"), code); // Cyrillic Zhe: not in Mac Roman
    // The code still held 0x8E from the previous lookup, so length 0 shows that a miss resets it.
    EXPECT_EQ(code.GetLength(), 0);
}

TEST(PLinuxPlatformEncodingTest, PlatformStartIsCountedAndSetsLineEnds)
{
    // The test environment started the foundation once.
    ASSERT_EQ(PLinuxPlatformEncodingFactory::GetStartCount(), 1);
    GPlatformEncodingFactory* factory = GPlatformEncodingFactory::GetInstance();
    ASSERT_NE(factory, nullptr);
    EXPECT_EQ(GetPlatformLineEndCR(), 0);
    EXPECT_TRUE(GetPlatformLineEndLF());

    // This raises the count from 1 to 2, and the stop below brings it back to 1, so the factory
    // must survive. Each start needs its matching stop, or the count checked at the top would be
    // wrong for whatever runs next.
    EXPECT_TRUE(PLinuxPlatformEncodingFactory::StartPlatform());
    EXPECT_EQ(GPlatformEncodingFactory::GetInstance(), factory);
    PLinuxPlatformEncodingFactory::StopPlatform();
    EXPECT_EQ(GPlatformEncodingFactory::GetInstance(), factory);
    EXPECT_EQ(PLinuxPlatformEncodingFactory::GetStartCount(), 1);
}

TEST(PLinuxPlatformEncodingTest, OpenFileLimitIsRaisedToTheHardLimit)
{
    struct rlimit limits;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limits), 0);
    // Only a finite hard limit is compared. The raise must have happened before this test, since
    // nothing here asks for it.
    if (limits.rlim_max != RLIM_INFINITY)
    {
        EXPECT_EQ(limits.rlim_cur, limits.rlim_max);
    }
}

} // namespace
