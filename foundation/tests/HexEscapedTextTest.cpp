#include "foundation/errors/GSimpleException.h"
#include "foundation/io/HexEscapedText.h"
#include "foundation/text/GBufferText.h"
#include "support/BufferTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using buffer_test::Text;

std::string Decode(const std::string& hex)
{
    GBuffer out("stale");
    HexDecodeEscapedText(hex.data(), static_cast<int>(hex.size()), out);
    return Text(out);
}

// Sets the platform line end for one test and restores the previous one.
class LineEnds
{
public:
    LineEnds(int cr, bool lf) : mCR(GetPlatformLineEndCR()), mLF(GetPlatformLineEndLF())
    {
        SetPlatformLineEnds(cr, lf);
    }
    ~LineEnds() { SetPlatformLineEnds(mCR, mLF); }

private:
    int mCR;
    bool mLF;
};
} // namespace

TEST(HexDecodeEscapedText, Cases)
{
    LineEnds lfOnly(0, true);
    struct Case
    {
        const char* hex;
        std::string text;
    };
    const Case cases[] = {
        {"", ""},
        {"414243", "ABC"},
        {"5c74", "\t"}, // backslash t
        {"5c6e", "\n"}, // backslash n: the platform line end
        {"615c7462", "a\tb"},
        {"5c5c74", "\\\t"}, // the second backslash escapes the t
        {"5c7474", "\tt"},  // only the t directly after the backslash
        {"8074", "\t"},     // 128 is a backslash code too
        {"a56e", "\n"},     // and 165
        {"5c71", "\\q"},    // other escapes stay as they are
        {"5c", "\\"},
        {"4142434", "ABC"}, // an odd last digit is dropped
    };
    for (const Case& c : cases)
        EXPECT_EQ(Decode(c.hex), c.text) << c.hex;
}

TEST(HexDecodeEscapedText, LineEndFollowsThePlatformFlags)
{
    {
        LineEnds crOnly(1, false);
        EXPECT_EQ(Decode("5c6e"), "\r");
    }
    {
        LineEnds both(1, true);
        EXPECT_EQ(Decode("615c6e62"), "a\r\nb");
    }
}

TEST(HexDecodeEscapedText, BadDigitThrows2452)
{
    try
    {
        Decode("41 42");
        ADD_FAILURE() << "no exception";
    }
    catch (const GSimpleException& e)
    {
        EXPECT_EQ(e.GetMessageID(), 2452);
    }
}
