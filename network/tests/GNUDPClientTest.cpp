// The UDP client against a plain loopback socket on a port the system picks.

#include "network/udp/GNRingDatagram.h"
#include "network/udp/GNUDPClient.h"
#include "network/udp/GNUDPClientCallbacks.h"
#include "support/LoopbackSocket.h"
#include "support/NetworkTestSupport.h"

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

using network_test::Datagram;
using network_test::LoopbackSocket;
using network_test::WaitFor;

namespace
{
const std::string kRequest = "RRRRiiiiinnnggg,-1,0,QCVS";

class Callbacks : public GNUDPClientCallbacks
{
public:
    bool HandleMessage(const GNUDPMessage& message) override
    {
        int length = 0;
        const std::vector<char> payload = message.GetPayload(length);
        const std::string text(payload.data(), static_cast<size_t>(length));
        ++mCalls;
        if (text == "throw")
            throw std::runtime_error("handler failed");
        if (text == "stop")
        {
            mStopped = true;
            return true;
        }
        return false;
    }

    std::atomic<int> mCalls{0};
    std::atomic<bool> mStopped{false};
};

class GNUDPClientTest : public ::testing::Test
{
protected:
    std::unique_ptr<GNUDPClient> MakeClient(int timeoutSeconds, unsigned int localPort = 0)
    {
        return std::make_unique<GNUDPClient>(localPort, GBuffer("127.0.0.1"), mPeer.Port(), timeoutSeconds,
                                             &mCallbacks);
    }

    static std::string Envelope(const char* payload)
    {
        const GBuffer bytes = MakeRingDatagram(GNUDPMessage(payload, -1, 0));
        return std::string(bytes.GetData(), static_cast<size_t>(bytes.GetLength()));
    }

    network_test::NetworkScope mNetwork;
    LoopbackSocket mPeer;
    Callbacks mCallbacks;
};
} // namespace

TEST_F(GNUDPClientTest, SendsTheEnvelopeAndAnAcceptedReplyStopsIt)
{
    auto client = MakeClient(60);
    ASSERT_TRUE(client->Start(GNUDPMessage("QCVS", -1, 0)));
    EXPECT_TRUE(client->IsActive());
    EXPECT_FALSE(client->Start());

    const std::optional<Datagram> request = mPeer.Receive();
    ASSERT_TRUE(request);
    EXPECT_EQ(kRequest, request->mBytes);

    // Not an envelope, and an envelope the handler declines: the client goes on.
    mPeer.SendTo(request->mSourcePort, "hello");
    mPeer.SendTo(request->mSourcePort, Envelope("ignored"));
    ASSERT_TRUE(WaitFor([&] { return mCallbacks.mCalls == 1; }));
    EXPECT_TRUE(client->IsActive());

    mPeer.SendTo(request->mSourcePort, Envelope("stop"));
    ASSERT_TRUE(WaitFor([&] { return !client->IsActive(); }));
    EXPECT_TRUE(mCallbacks.mStopped);
    EXPECT_EQ(2, mCallbacks.mCalls);

    // It can start again once its loop has ended, with the stored envelope.
    // Inactive comes a moment before the loop thread lets go of the client.
    ASSERT_TRUE(WaitFor([&] { return client->Start(); }));
    const std::optional<Datagram> again = mPeer.Receive();
    ASSERT_TRUE(again);
    EXPECT_EQ(kRequest, again->mBytes);
    client.reset();
}

TEST_F(GNUDPClientTest, ThrowingHandlerDropsOnlyItsDatagram)
{
    auto client = MakeClient(60);
    ASSERT_TRUE(client->Start(GNUDPMessage("QCVS", -1, 0)));
    const std::optional<Datagram> request = mPeer.Receive();
    ASSERT_TRUE(request);
    mPeer.SendTo(request->mSourcePort, Envelope("throw"));
    mPeer.SendTo(request->mSourcePort, Envelope("stop"));
    ASSERT_TRUE(WaitFor([&] { return !client->IsActive(); }));
    EXPECT_EQ(2, mCallbacks.mCalls);
    EXPECT_TRUE(mCallbacks.mStopped);
}

TEST_F(GNUDPClientTest, TimeoutZeroSendsNothing)
{
    auto client = MakeClient(0);
    ASSERT_TRUE(client->Start(GNUDPMessage("QCVS", -1, 0)));
    ASSERT_TRUE(WaitFor([&] { return !client->IsActive(); }));
    client.reset();
    EXPECT_EQ(0, mPeer.CountWaiting());
}

TEST_F(GNUDPClientTest, SendsAtMostTimeoutPlusOneAndNothingAfterTheLoop)
{
    auto client = MakeClient(2);
    ASSERT_TRUE(client->Start(GNUDPMessage("QCVS", -1, 0)));
    ASSERT_TRUE(WaitFor([&] { return !client->IsActive(); }));
    const int sent = mPeer.CountWaiting();
    EXPECT_GE(sent, 1);
    EXPECT_LE(sent, 3);
    client.reset();
    EXPECT_EQ(0, mPeer.CountWaiting());
}

TEST_F(GNUDPClientTest, TakenLocalPortFailsTheStart)
{
    LoopbackSocket taken;
    ASSERT_TRUE(taken.IsBound());
    auto client = MakeClient(60, static_cast<unsigned int>(taken.Port()));
    EXPECT_FALSE(client->Start(GNUDPMessage("QCVS", -1, 0)));
    EXPECT_FALSE(client->IsActive());
    client.reset(); // returns at once: no loop runs
    EXPECT_EQ(0, mPeer.CountWaiting());
}

TEST_F(GNUDPClientTest, StopEndsTheLoopAndDeactivates)
{
    auto client = MakeClient(60);
    ASSERT_TRUE(client->Start(GNUDPMessage("QCVS", -1, 0)));
    ASSERT_TRUE(mPeer.Receive());
    client->Stop();
    EXPECT_FALSE(client->IsActive());
    mPeer.CountWaiting();
    client->Stop();
    EXPECT_EQ(0, mPeer.CountWaiting());
}

TEST_F(GNUDPClientTest, RunningClientDoesNotSpin)
{
    auto client = MakeClient(60);
    ASSERT_TRUE(client->Start(GNUDPMessage("QCVS", -1, 0)));
    // Under 0.2 s of processor time in each second.
    EXPECT_LT(network_test::ProcessCPUShareOver(std::chrono::seconds(1)), 0.2);
    EXPECT_TRUE(client->IsActive());
}

TEST_F(GNUDPClientTest, StopFromTheHandlerThenDestroyManyTimes)
{
    for (int round = 0; round < 2000; ++round)
    {
        Callbacks callbacks;
        auto client = std::make_unique<GNUDPClient>(0, GBuffer("127.0.0.1"), mPeer.Port(), 60, &callbacks);
        ASSERT_TRUE(client->Start(GNUDPMessage("QCVS", -1, 0)));
        const std::optional<Datagram> request = mPeer.Receive();
        ASSERT_TRUE(request);
        mPeer.SendTo(request->mSourcePort, Envelope("stop"));
        ASSERT_TRUE(WaitFor([&] { return callbacks.mStopped.load(); }));
        client.reset();
        mPeer.CountWaiting();
    }
}

TEST_F(GNUDPClientTest, DestroyWhileSendingManyTimes)
{
    for (int round = 0; round < 2000; ++round)
    {
        auto client = MakeClient(60);
        ASSERT_TRUE(client->Start(GNUDPMessage("QCVS", -1, 0)));
        client.reset();
        if (round % 100 == 0)
            mPeer.CountWaiting();
    }
}
