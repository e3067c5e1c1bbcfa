// The kit mailer's inner rules: the reply reader and the masking of the
// authentication in the protocol trail.

#include "network/kit/mail/KitHTMLMailer.h"
#include "network/kit/mail/KitSmtpReply.h"

#include <string>

#include <gtest/gtest.h>

using gnkit::KitHTMLMailer;
using gnkit::KitSmtpReply;

namespace
{
TEST(KitSmtpReplyTest, ReadsLinesInPieces)
{
    KitSmtpReply reader;
    EXPECT_TRUE(reader.Feed("250-local", 9).empty());
    const auto lines = reader.Feed("host\r\n250 OK\r\nno code\n", 22);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].mCode, 250);
    EXPECT_FALSE(lines[0].mLast);
    EXPECT_EQ(lines[0].mText, "250-localhost");
    EXPECT_EQ(lines[1].mCode, 250);
    EXPECT_TRUE(lines[1].mLast);
    EXPECT_EQ(lines[2].mCode, 0);

    const auto tail = reader.Feed("550", 3);
    EXPECT_TRUE(tail.empty());
    const auto flushed = reader.Flush();
    ASSERT_EQ(flushed.size(), 1u);
    EXPECT_EQ(flushed[0].mCode, 550);

    struct Case
    {
        const char* text;
        int code;
    };
    for (const Case& c : {Case{"25", 0}, Case{"2500 x", 0}, Case{"abc def", 0}, Case{"354 go on", 354}})
        EXPECT_EQ(KitSmtpReply::ParseLine(c.text).mCode, c.code) << c.text;
}

TEST(KitSmtpReplyTest, LongLinesAreCut)
{
    KitSmtpReply reader;
    const std::string huge(100000, 'x');
    EXPECT_TRUE(reader.Feed(huge.data(), huge.size()).empty());
    const auto lines = reader.Feed("\n", 1);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].mText.size(), KitSmtpReply::kMaxLineLength);
}

TEST(KitHTMLMailerTest, TrailMasksAuthentication)
{
    struct Case
    {
        const char* line;
        const char* masked;
    };
    bool inSasl = false;
    for (const Case& c : {Case{"EHLO localhost", "EHLO localhost"},
                          Case{"AUTH LOGIN dXNlcg==", "AUTH LOGIN ****"}, Case{"cMOkc3N3b3J0", "****"}})
        EXPECT_EQ(KitHTMLMailer::MaskClientLine(c.line, inSasl), c.masked);
    EXPECT_TRUE(inSasl);
    // Inside the exchange even a line that looks like a command is masked.
    EXPECT_EQ(KitHTMLMailer::MaskClientLine("AUTH LOGIN cGFzcw==", inSasl), "****");

    bool plain = false;
    EXPECT_EQ(KitHTMLMailer::MaskClientLine("auth plain AHVzZXIAcA==", plain), "auth plain ****");
    EXPECT_TRUE(plain);
    bool bare = false;
    EXPECT_EQ(KitHTMLMailer::MaskClientLine("AUTH PLAIN", bare), "AUTH PLAIN");
    EXPECT_EQ(KitHTMLMailer::MaskClientLine("AHVzZXIAcA==", bare), "****");
}
} // namespace
