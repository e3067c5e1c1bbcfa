// The DNS query against a small responder of the test's own on 127.0.0.1.

#include "network/component/GNFactory.h"
#include "network/front/GNFront.h"
#include "network/dns/GNIPWorksDNSImp.h"
#include "network/errors/GNException.h"
#include "tests/programs/ChildProcess.h"
#include "support/NetworkTestSupport.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

using network_test::Bytes;
using network_test::Utf8;

namespace
{
// Starts one responder process and one query object per test, so records, server settings and
// failures do not carry over between tests.
class GNDNSTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mResponder.Start({"python3", std::string(QC_TEST_DATA_DIR) + "/dns_responder.py"}));
        // The first line of the responder's output is its port. Reading it also keeps the test
        // from querying before the process has come up.
        mPort = mResponder.ReadLine(std::chrono::seconds(30)).value_or("");
        ASSERT_FALSE(mPort.empty()) << "the responder did not start";
        mQuery.reset(GNGetFactory()->NewDNS());
        // The server and record calls of the tests go through the concrete class, so the interface
        // pointer is cast; mQuery stays the owner.
        mDNS = dynamic_cast<GNIPWorksDNSImp*>(mQuery.get());
        ASSERT_NE(nullptr, mDNS);
        ASSERT_EQ(0, mDNS->SetDNSServer(("127.0.0.1:" + mPort).c_str()));
    }

    // The message ID and text of the query's failure; 0 when it succeeded.
    int FailureOf(const char* name, std::string* text = nullptr)
    {
        // Only GNException is turned into a number; any other exception escapes and fails the
        // test.
        try
        {
            mQuery->Query(GBuffer(name));
        }
        catch (const GNException& failure)
        {
            if (text != nullptr)
                *text = Utf8(failure.GetMessage().GetText());
            return failure.GetMessageID();
        }
        return 0;
    }

    // Declared first and so destroyed last, after the query and the responder.
    network_test::NetworkScope mScope;
    ChildProcess mResponder;
    std::string mPort;
    std::unique_ptr<GNDNSImp> mQuery;
    GNIPWorksDNSImp* mDNS = nullptr;
};

TEST_F(GNDNSTest, AnswersAndFailuresOfOneObject)
{
    // The first record; a reply with another id that comes first is ignored.
    EXPECT_EQ("192.0.2.10", Bytes(mQuery->Query(GBuffer("two.test"))));
    EXPECT_EQ(2, mDNS->GetRecordCount());

    std::string text;
    EXPECT_EQ(10111222, FailureOf("empty.test", &text));
    EXPECT_EQ("No records were found", text);
    EXPECT_EQ(10111101, FailureOf("missing.test", &text));
    EXPECT_EQ("Host not found", text);
    EXPECT_EQ(10111102, FailureOf("fail.test"));
    EXPECT_EQ(10111103, FailureOf("refused.test"));
    EXPECT_EQ(10111103, FailureOf("formerr.test"));
    // The object stays usable after failures.
    EXPECT_EQ("192.0.2.10", Bytes(mQuery->Query(GBuffer("TWO.test"))));
    EXPECT_EQ(10111087, FailureOf("slow.test"));

    // Comes last, because no later query could be answered.
    mResponder.Stop();
    EXPECT_EQ(10111088, FailureOf("two.test"));
}

TEST_F(GNDNSTest, BadServerAndNameAreRefused)
{
    // In turn: port zero, a port that is no number, an unclosed bracket, a host name where an
    // address is needed, and a port above 65535.
    for (const char* server : {"127.0.0.1:0", "127.0.0.1:x", "[::1", "host.test", "1.2.3.4:99999"})
        EXPECT_NE(0, mDNS->SetDNSServer(server)) << server;
    EXPECT_EQ(0, mDNS->SetDNSServer(("[::ffff:127.0.0.1]:" + mPort).c_str()));
    EXPECT_EQ(0, mDNS->SetDNSServer(("127.0.0.1:" + mPort).c_str()));
    EXPECT_EQ(10111030, FailureOf(""));
    // A DNS name holds at most 255 bytes, so 300 is refused.
    EXPECT_EQ(10111030, FailureOf(std::string(300, 'a').c_str()));
    // A record index outside the answer is refused.
    EXPECT_EQ("192.0.2.10", Bytes(mQuery->Query(GBuffer("two.test"))));
    EXPECT_EQ(0, mDNS->SetRecordIndex(1));
    // Two records give indexes 0 and 1. The refused 2 leaves index 1 selected, hence the second
    // address below.
    EXPECT_NE(0, mDNS->SetRecordIndex(2));
    int length = 0;
    EXPECT_EQ("192.0.2.11", std::string(mDNS->GetRecordValue(length)));
}
} // namespace
