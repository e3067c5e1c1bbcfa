// The datagram envelope and the message record.

#include "network/udp/GNRingDatagram.h"

#include <climits>
#include <string>

#include <gtest/gtest.h>

namespace
{
// Round-trips and parses a text envelope made of a 15-byte prefix, two decimal integers and a raw
// payload, separated by commas. MakeRingDatagram turns a message into bytes and ParseRingDatagram
// fills a message from bytes, reporting success as a bool. The helpers convert both sides to
// std::string with explicit lengths, so zero bytes take part in the comparisons. The last tests
// look at the message record itself: its empty state, its copies and its setters.
const std::string kPrefix = "RRRRiiiiinnnggg";

// The empty literal keeps a null data pointer out of the std::string constructor, and the explicit
// length preserves embedded zero bytes.
std::string Text(const GBuffer& bytes)
{
    return std::string(bytes.GetData() != nullptr ? bytes.GetData() : "",
                       static_cast<size_t>(bytes.GetLength()));
}

// GetPayload returns one byte more than the length it reports, and that last byte is a zero
// terminator. Both facts are checked on each call, and the terminator is left out of the result.
std::string Payload(const GNUDPMessage& message)
{
    int length = -1;
    const std::vector<char> bytes = message.GetPayload(length);
    EXPECT_EQ(static_cast<size_t>(length) + 1, bytes.size());
    EXPECT_EQ('\0', bytes.back());
    return std::string(bytes.data(), static_cast<size_t>(length));
}

bool Parse(const std::string& datagram, GNUDPMessage& out, const char* sender = "127.0.0.1")
{
    return ParseRingDatagram(datagram.data(), static_cast<int>(datagram.size()), sender, out);
}
} // namespace

TEST(RingDatagramTest, MakesTheEnvelopeAndReadsItBack)
{
    const GNUDPMessage message("QCVS", -1, 0);
    const std::string datagram = Text(MakeRingDatagram(message));
    EXPECT_EQ("RRRRiiiiinnnggg,-1,0,QCVS", datagram);
    // 15 prefix bytes, three commas, two for "-1", one for "0" and four for the payload make 25.
    EXPECT_EQ(25u, datagram.size());

    // The starting values differ from the expected -1 and 0, so the checks below show that parsing
    // wrote them.
    GNUDPMessage parsed(5, 5);
    ASSERT_TRUE(Parse(datagram, parsed, "127.0.0.1"));
    EXPECT_EQ(-1, parsed.GetFirst());
    EXPECT_EQ(0, parsed.GetSecond());
    EXPECT_EQ("QCVS", Payload(parsed));
    int addressLength = 0;
    const std::vector<char> address = parsed.GetAddress(addressLength);
    EXPECT_EQ("127.0.0.1", std::string(address.data(), static_cast<size_t>(addressLength)));
}

TEST(RingDatagramTest, RejectsWhatIsNoEnvelope)
{
    // The row with a zero byte needs its explicit length of 21; built as a C string it would end
    // after four characters and merely repeat the case of a short datagram.
    const std::string rejected[] = {
        kPrefix.substr(0, 14),     // shorter than the prefix
        kPrefix,                   // 15 bytes
        kPrefix + ",",             // 16 bytes: no comma after the first field
        kPrefix + ",1",            // no comma after the first integer
        kPrefix + ",1,2",          // no comma after the second integer
        "RRRRiiiiinnnggX,1,2,abc", // wrong prefix
        std::string("RRRR\0iiiinnnggg,1,2,x", 21),
        "",
    };
    for (const std::string& datagram : rejected)
    {
        GNUDPMessage out(-1, 0);
        EXPECT_FALSE(Parse(datagram, out)) << datagram;
    }
    GNUDPMessage out(-1, 0);
    // A null pointer must be refused even though the stated length of 30 would be long enough for
    // an envelope.
    EXPECT_FALSE(ParseRingDatagram(nullptr, 30, "x", out));
}

TEST(RingDatagramTest, ReadsFieldsAsDesigned)
{
    struct Case
    {
        std::string mTail;
        int mFirst;
        int mSecond;
        std::string mPayload;
    };
    // An integer is read as optional white space, an optional sign and digits up to the first
    // other character, so "12abc" gives 12 and "3 4" gives 3. No digits give 0, and values out of
    // range clamp to INT_MAX or INT_MIN. Long runs of leading zeros do not count as overflow. The
    // payload is everything after the comma that closes the second integer, further commas and
    // zero bytes included.
    const Case cases[] = {
        {";7,8,abc", 7, 8, "abc"}, // the byte after the prefix is not examined
        {",1,2,", 1, 2, ""},
        {",1,2,a,b", 1, 2, "a,b"},
        {",x,y,z", 0, 0, "z"},
        {", -5,+6,p", -5, 6, "p"},
        {",99999999999,-99999999999,p", INT_MAX, INT_MIN, "p"},
        {",2147483647,-2147483648,", INT_MAX, INT_MIN, ""},
        {",12abc,3 4,q", 12, 3, "q"},
        {",,,", 0, 0, ""},
        {",\t\n7,-,", 7, 0, ""},
        {",00000000000000000000000000000000000000009,1,", 9, 1, ""},
        {",-99999999999999999999999999999999999999999,1,", INT_MIN, 1, ""},
        {std::string(",1,2,a\0b\0", 9), 1, 2, std::string("a\0b\0", 4)},
    };
    for (const Case& c : cases)
    {
        GNUDPMessage out(-1, 0);
        // A failed parse ends the test here, because the values in out would then say nothing
        // about the fields.
        ASSERT_TRUE(Parse(kPrefix + c.mTail, out)) << c.mTail;
        EXPECT_EQ(c.mFirst, out.GetFirst()) << c.mTail;
        EXPECT_EQ(c.mSecond, out.GetSecond()) << c.mTail;
        EXPECT_EQ(c.mPayload, Payload(out)) << c.mTail;
    }
}

TEST(RingDatagramTest, FieldDigitsStopAtTheirComma)
{
    // The first field ends at its comma even when digits follow it.
    GNUDPMessage out(-1, 0);
    ASSERT_TRUE(Parse(kPrefix + ",4,5,6", out));
    EXPECT_EQ(4, out.GetFirst());
    EXPECT_EQ(5, out.GetSecond());
    EXPECT_EQ("6", Payload(out));
}

TEST(RingDatagramTest, KeepsZeroBytesBothWays)
{
    const std::string payload("\0a\0\xff", 4);
    // The length has to be given: the payload starts with a zero byte and would be empty as a C
    // string. The integers are the extremes, so their full width is written and read back.
    const GNUDPMessage message(payload.data(), 4, INT_MIN, INT_MAX);
    const std::string datagram = Text(MakeRingDatagram(message));
    EXPECT_EQ(kPrefix + ",-2147483648,2147483647," + payload, datagram);
    GNUDPMessage parsed(0, 0);
    ASSERT_TRUE(Parse(datagram, parsed));
    EXPECT_EQ(INT_MIN, parsed.GetFirst());
    EXPECT_EQ(INT_MAX, parsed.GetSecond());
    EXPECT_EQ(payload, Payload(parsed));
}

TEST(RingDatagramTest, MessageWithoutPayload)
{
    const GNUDPMessage message(-1, 0);
    int length = -1;
    const std::vector<char> payload = message.GetPayload(length);
    EXPECT_EQ(0, length);
    EXPECT_EQ(std::vector<char>(1, '\0'), payload);
    int addressLength = -1;
    EXPECT_EQ(std::vector<char>(1, '\0'), message.GetAddress(addressLength));
    EXPECT_EQ(0, addressLength);
    // The comma after the second integer is written even when no payload follows; the parser
    // rejects a datagram without it.
    EXPECT_EQ("RRRRiiiiinnnggg,-1,0,", Text(MakeRingDatagram(message)));

    // The cast selects the pointer constructor, where null means an empty payload.
    EXPECT_EQ("", Payload(GNUDPMessage(static_cast<const char*>(nullptr), 1, 2)));
}

TEST(RingDatagramTest, MessageCopiesAndReplaces)
{
    GNUDPMessage message("first", 1, 2);
    message.SetAddress("10.0.0.1");
    // The copy must own its data: the setters called on the original afterwards may not change the
    // payload, values or address seen through the copy.
    GNUDPMessage copy(message);
    message.SetPayload("second");
    message.SetValues(3, 4);
    message.SetAddress(nullptr);
    EXPECT_EQ("first", Payload(copy));
    EXPECT_EQ(1, copy.GetFirst());
    EXPECT_EQ(2, copy.GetSecond());
    int length = 0;
    EXPECT_EQ("10.0.0.1", std::string(copy.GetAddress(length).data()));
    copy = message;
    EXPECT_EQ("second", Payload(copy));
    EXPECT_EQ(3, copy.GetFirst());
    EXPECT_EQ(0, length = (copy.GetAddress(length), length));
    // With a null pointer the stated length of 5 is ignored and the payload becomes empty.
    message.SetPayload(nullptr, 5);
    EXPECT_EQ("", Payload(message));
}
