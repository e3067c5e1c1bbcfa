// The UTF-8 validator on random texts long enough to cross its 64-byte
// blocks, with errors at every offset, against utfcpp and the zero-byte
// rule; and the text reader's verdict on random lines.

#include "foundation/io/GBin2TextStream.h"
#include "foundation/io/GBufferedInStreamDecorator.h"
#include "foundation/io/GMemoryInStream.h"
#include "foundation/text/GString.h"
#include "foundation/text/GUTF8Encoding.h"
#include "support/TextTestSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include <utf8.h>

namespace
{
using texttest::Hex;

class RandomText
{
public:
    explicit RandomText(uint32_t seed) : mRandom(seed) {}

    uint32_t Pick(uint32_t low, uint32_t high)
    {
        return std::uniform_int_distribution<uint32_t>(low, high)(mRandom);
    }

    // Mostly well-formed pieces (ASCII runs, characters of every length),
    // now and then a stray byte, a cut-off or overlong form, an encoded
    // surrogate, a value above U+10FFFF or a zero byte.
    std::string Make(size_t length, int faults)
    {
        std::string text;
        while (text.size() < length)
        {
            if (Pick(0, 2) == 0)
            {
                text.append(Pick(1, 70), static_cast<char>(Pick(0x20, 0x7E)));
                continue;
            }
            static const uint32_t firsts[] = {0x80, 0x800, 0x10000};
            static const uint32_t lasts[] = {0x7FF, 0xFFFF, 0x10FFFF};
            const uint32_t kind = Pick(0, 2);
            uint32_t cp = Pick(firsts[kind], lasts[kind]);
            if (cp >= 0xD800 && cp <= 0xDFFF)
                cp = 0xFFFD;
            utf8::append(cp, std::back_inserter(text));
        }
        for (int i = 0; i < faults; ++i)
        {
            static const std::string kFaults[] = {
                std::string("\x80", 1),
                std::string("\xBF", 1),
                std::string("\xC0\xAF", 2),
                std::string("\xC1\xBF", 2),
                std::string("\xE0\x80\xAF", 3),
                std::string("\xED\xA0\x80", 3),
                std::string("\xF4\x90\x80\x80", 4),
                std::string("\xF5\x80\x80\x80", 4),
                std::string("\xFF", 1),
                std::string("\xE2\x82", 2),
                std::string("\xF0\x9F\x98", 3),
                std::string(1, '\0'),
            };
            const std::string& fault = kFaults[Pick(0, 11)];
            text.insert(Pick(0, static_cast<uint32_t>(text.size())), fault);
        }
        return text;
    }

private:
    std::mt19937 mRandom;
};

bool Expected(const std::string& text)
{
    return utf8::is_valid(text.begin(), text.end()) && text.find('\0') == std::string::npos;
}
} // namespace

TEST(Utf8ValidationTest, AgreesWithUtfcppOnRandomTexts)
{
    RandomText random(20261218);
    int invalid = 0;
    for (int round = 0; round < 20000; ++round)
    {
        const std::string text = random.Make(random.Pick(0, 400), static_cast<int>(random.Pick(0, 3) == 0));
        const GBuffer bytes(text.data(), static_cast<int>(text.size()));
        const bool expected = Expected(text);
        invalid += expected ? 0 : 1;
        ASSERT_EQ(expected, GUTF8Encoding::GetInstance()->IsValid(bytes)) << Hex(bytes);
    }
    // Both verdicts were met often.
    EXPECT_GT(invalid, 2000);
    EXPECT_LT(invalid, 18000);
}

TEST(Utf8ValidationTest, OneBadSequenceAtEveryOffsetOfALongText)
{
    RandomText random(7);
    const std::string base = random.Make(200, 0);
    ASSERT_TRUE(Expected(base));
    const std::string faults[] = {std::string("\x80", 1), std::string("\xED\xA0\x80", 3),
                                  std::string(1, '\0'), std::string("\xF0\x9F\x98", 3)};
    for (const std::string& fault : faults)
    {
        for (size_t at = 0; at <= base.size(); ++at)
        {
            const std::string text = base.substr(0, at) + fault + base.substr(at);
            const GBuffer bytes(text.data(), static_cast<int>(text.size()));
            ASSERT_EQ(Expected(text), GUTF8Encoding::GetInstance()->IsValid(bytes)) << Hex(bytes);
        }
    }
}

// The reader remembers a piece it validated and trusts later lines only
// where their bytes equal it between character boundaries: random lines
// with every kind of line end, read through small chunks, and now and then
// moved by a byte or two behind the reader's back.
TEST(Utf8ValidationTest, TheReaderKeepsValidLinesAndEmptiesTheOthers)
{
    for (const bool shifted : {false, true})
    {
        SCOPED_TRACE(shifted ? "shifted" : "in order");
        RandomText random(shifted ? 45102u : 45100u);
        std::string text;
        for (int i = 0; i < 3000; ++i)
        {
            std::string line = random.Make(random.Pick(0, 300), static_cast<int>(random.Pick(0, 3) == 0));
            for (char& c : line)
                if (c == '\n' || c == '\r')
                    c = ' ';
            static const char* const kEnds[] = {"\n", "\r\n", "\r"};
            text += line + kEnds[random.Pick(0, 2)];
        }
        GBuffer data(text.data(), static_cast<int>(text.size()));
        GMemoryInStream memory(data);
        GBufferedInStreamDecorator chunks(memory, 600);
        GBin2TextStream reader(chunks, GUTF8Encoding::GetInstance());
        // What the reader must give: the bytes up to the next line end when
        // they are valid, else nothing.
        size_t at = 0;
        GString read;
        GBuffer skipped;
        while (at < text.size())
        {
            if (shifted && random.Pick(0, 4) == 0)
            {
                const int step = static_cast<int>(random.Pick(1, 2));
                at += static_cast<size_t>(reader.Read(skipped, step));
                if (at >= text.size())
                    break;
            }
            const size_t end = text.find_first_of("\r\n", at);
            const std::string line = text.substr(at, end - at);
            ASSERT_TRUE(reader.ReadLine(read));
            const GBuffer got = read.GetBytes(GUTF8Encoding::GetInstance());
            ASSERT_EQ(Expected(line) ? line : std::string(),
                      std::string(got.GetData(), static_cast<size_t>(got.GetLength())))
                << Hex(GBuffer(line.data(), static_cast<int>(line.size())));
            at = end == std::string::npos ? text.size() : end + 1;
            if (end != std::string::npos && text[end] == '\r' && end + 1 < text.size() &&
                text[end + 1] == '\n')
                ++at;
        }
        EXPECT_FALSE(reader.ReadLine(read));
    }
}
