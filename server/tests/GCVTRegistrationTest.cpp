/*
 * Registers made-up clients with a connection tracker over real loopback sockets and checks both
 * the returned result and the connection list the tracker keeps. One helper builds the client
 * description, another the SOAP answer to a ping, and the fixture registers the message types
 * before each test body and reads the tracker's list back. The tests cover a client that answers
 * the ping, one of a different version, several that give no usable answer, and an error without
 * translation.
 */
#include "server/clients/GCVTConnectionTracker.h"

#include "foundation/tests/support/DumpTestSupport.h"
#include "foundation/tests/support/FoundationTest.h"
#include "foundation/tests/support/StringTestSupport.h"
#include "protocol/testsupport/LoopbackHttp.h"
#include "server/sync/GCVCBoolResult.h"
#include "support/SyncResultText.h"
#include "server/sync/GCVCClientInfo.h"
#include "server/sync/SyncMessages.h"

#include <gtest/gtest.h>

#include <future>
#include <string>

namespace
{
using string_test::Utf8;

std::string PingAnswer(const char* value)
{
    return soaptest::MakeSoapAnswer(std::string("<GCVCC:PingResponse><outPong>") + value +
                                        "</outPong></GCVCC:PingResponse>",
                                    "http://www.velmora.com/QCClientSynchronize", "GCVCC");
}

// Minor version 2 is the one that gets through; tests pass 1 to provoke the version refusal.
// "Monitor 3" has nine characters, hence "S 9 Monitor 3" in the expected error texts.
GCVCClientInfo Client(int port, int minor = 2, const char* language = "enUS")
{
    GCVCClientInfo client;
    client.mUserName = GString("anna");
    client.mMajorVersion = 1;
    client.mMinorVersion = minor;
    client.mURL = GBuffer("http://desk.example");
    client.mPort = port;
    client.mAdditionalClientInfo = GString("Monitor 3");
    client.mLanguageCode = GString(language);
    return client;
}

class GCVTRegistrationTest : public FoundationTest
{
protected:
    void SetUp() override { RegisterSyncMessages(); }

    GTable<GCVTConnectionInfo> Connections()
    {
        GTable<GCVTConnectionInfo> all;
        mTracker.GetConnections(all);
        return all;
    }

    dumptest::DumpScope mDumpScope;
    GCVTConnectionTracker mTracker;
};

TEST_F(GCVTRegistrationTest, AClientThatAnswersPongIsConnectedOnceItsLatestRegistration)
{
    soaptest::LoopbackListener client;
    // Both rounds register the same client from the same address. The single entry found
    // afterwards shows that registering again does not add a second one.
    for (int round = 0; round < 2; ++round)
    {
        // The ping arrives while RegisterClient is still running, so accepting and answering it
        // needs a thread of its own. answer.get() below waits for that thread and hands over the
        // request it read.
        auto answer = std::async(std::launch::async,
                                 [&]
                                 {
                                     const int connection = client.Accept();
                                     const std::string request = soaptest::ReceiveHttpMessage(connection);
                                     soaptest::SendAll(connection, PingAnswer("eControl-Pong"));
                                     soaptest::CloseSocket(connection);
                                     return request;
                                 });
        const GCVCBoolResult result = mTracker.RegisterClient(Client(client.GetPort()), GBuffer("127.0.0.1"));
        EXPECT_TRUE(result.mValue);
        EXPECT_TRUE(result.mError.IsEmpty());
        EXPECT_TRUE(result.mTranslatedError.IsEmpty());
        EXPECT_EQ(soaptest::GetSoapBodyContent(answer.get()), "<GCVCC:Ping></GCVCC:Ping>");
    }
    const GTable<GCVTConnectionInfo> all = Connections();
    ASSERT_EQ(all.GetCount(), 1);
    EXPECT_FALSE(all[0].mDisconnected);
    EXPECT_TRUE(all[0].mPeerAddress == GBuffer("127.0.0.1"));
}

TEST_F(GCVTRegistrationTest, AnotherVersionIsRecordedRefusedWithoutACall)
{
    soaptest::LoopbackListener listener;
    const GCVCBoolResult result =
        mTracker.RegisterClient(Client(listener.GetPort(), 1), GBuffer("127.0.0.1"));
    EXPECT_FALSE(result.mValue);
    EXPECT_EQ(ErrorText(result), "s 15000012 1 S 9 Monitor 3");
    EXPECT_EQ(Utf8(result.mTranslatedError),
              "This version of Quarlex Corvane Server does not support Monitor 3.");
    // No connection is waiting at the listener, so the version was refused before any ping went
    // out.
    EXPECT_EQ(listener.Accept(0), -1);
    const GTable<GCVTConnectionInfo> all = Connections();
    ASSERT_EQ(all.GetCount(), 1);
    EXPECT_TRUE(all[0].mDisconnected);
    // A refused client stays known under the key made from its description and peer address,
    // although it counts as disconnected.
    EXPECT_TRUE(mTracker.IsRegistered(MakeClientKey(Client(listener.GetPort(), 1), GBuffer("127.0.0.1"))));
}

TEST_F(GCVTRegistrationTest, AClientThatCannotBeReachedIsRecordedDisconnected)
{
    int closedPort = 0;
    {
        // The listener goes out of scope before its port number is used, so nothing listens there
        // any more.
        soaptest::LoopbackListener closed;
        closedPort = closed.GetPort();
    }
    soaptest::CannedHttpServer silent(PingAnswer("eControl-NoAnswer"));
    // A server that answers with something other than the pong, a port without listener, 0, and
    // 65536, one above the largest 16-bit port, must all end in the same error.
    for (const int port : {silent.GetPort(), closedPort, 0, 65536})
    {
        SCOPED_TRACE(port);
        const GCVCBoolResult result = mTracker.RegisterClient(Client(port), GBuffer("127.0.0.1"));
        EXPECT_FALSE(result.mValue);
        EXPECT_EQ(ErrorText(result), "s 15000013 1 S 9 Monitor 3");
    }
    const GCVCBoolResult anonymous = mTracker.RegisterClient(Client(silent.GetPort()), GBuffer());
    EXPECT_FALSE(anonymous.mValue);
    EXPECT_FALSE(mTracker.HasConnectedClients());
}

TEST_F(GCVTRegistrationTest, ALanguageWithoutTableGetsNoTranslation)
{
    const GCVCBoolResult result = mTracker.RegisterClient(Client(4000, 1, "xxXX"), GBuffer("127.0.0.1"));
    EXPECT_EQ(ErrorText(result), "s 15000012 1 S 9 Monitor 3");
    EXPECT_TRUE(result.mTranslatedError.IsEmpty());
}
} // namespace
