/*
 * Feeds chunks of bytes to a message object and checks the decoded text, the size limit and the
 * refusals. Bytes go in through Append, Finish yields a text only when the collected bytes are
 * acceptable as a whole, and that text is then compared with the one phrase that counts as an
 * activation request.
 */
#include "admin/app/GCVASingleInstanceMessage.h"

#include <gtest/gtest.h>

namespace
{

TEST(SingleInstanceMessage, TheTextIsTheUtf8OfTheBytes)
{
    GCVASingleInstanceMessage message;
    ASSERT_TRUE(message.Append(QByteArray("start ")));
    ASSERT_TRUE(message.Append(QByteArray("me up")));
    ASSERT_TRUE(message.Finish().has_value());
    EXPECT_EQ(*message.Finish(), "start me up");
    EXPECT_TRUE(GCVASingleInstanceMessage::IsActivationRequest(*message.Finish()));

    GCVASingleInstanceMessage accented;
    accented.Append(QByteArray("caf\xc3\xa9"));
    EXPECT_EQ(accented.Finish(), QString::fromUtf8("caf\xc3\xa9"));
}

TEST(SingleInstanceMessage, OnlyTheExactTextAsksForTheWindow)
{
    for (const char* text : {"start me up ", "Start me up", "start me up\n", "", "start"})
        EXPECT_FALSE(GCVASingleInstanceMessage::IsActivationRequest(QString::fromUtf8(text))) << text;
}

TEST(SingleInstanceMessage, FourKibibytesAreTheLimit)
{
    GCVASingleInstanceMessage full;
    EXPECT_TRUE(full.Append(QByteArray(4096, 'a')));
    EXPECT_EQ(full.Room(), 0);
    ASSERT_TRUE(full.Finish().has_value());
    EXPECT_EQ(full.Finish()->size(), 4096);

    GCVASingleInstanceMessage over;
    EXPECT_TRUE(over.Append(QByteArray(4000, 'a')));
    // 4000 + 97 = 4097, one byte over the limit of 4096.
    EXPECT_FALSE(over.Append(QByteArray(97, 'a')));
    EXPECT_TRUE(over.IsTooLong());
    // One more byte would fit beside the first 4000, so this refusal shows that an overflow is
    // final for the object.
    EXPECT_FALSE(over.Append(QByteArray("x")));
    EXPECT_FALSE(over.Finish().has_value());
}

TEST(SingleInstanceMessage, EmptyOrInvalidUtf8IsNoMessage)
{
    // In order: no bytes, a lead byte without its continuation, a byte UTF-8 never uses, an
    // encoded surrogate (U+D800) and an overlong slash.
    const QByteArray cases[] = {QByteArray(), QByteArray("\xc3"), QByteArray("a\xff"),
                                QByteArray("\xed\xa0\x80"), QByteArray("\xc0\xaf")};
    for (const QByteArray& bytes : cases)
    {
        GCVASingleInstanceMessage message;
        message.Append(bytes);
        EXPECT_FALSE(message.Finish().has_value()) << bytes.toHex().toStdString();
    }
}

TEST(SingleInstanceMessage, AByteOrderMarkStaysInTheText)
{
    GCVASingleInstanceMessage message;
    message.Append(QByteArray("\xef\xbb\xbfstart me up"));
    ASSERT_TRUE(message.Finish().has_value());
    EXPECT_EQ(message.Finish()->toUtf8(), QByteArray("\xef\xbb\xbfstart me up"));
    EXPECT_FALSE(GCVASingleInstanceMessage::IsActivationRequest(*message.Finish()));
}

} // namespace
