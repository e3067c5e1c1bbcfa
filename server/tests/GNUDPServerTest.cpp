// The UDP server on the detection port 45100 (these tests run in a network
// namespace of their own), with plain loopback sockets and the layer's client
// (port 45102) as its peers.

#include "network/tests/support/LoopbackSocket.h"
#include "network/tests/support/NetworkTestSupport.h"
#include "network/udp/GNRingDatagram.h"
#include "network/udp/GNUDPClient.h"
#include "network/udp/GNUDPClientCallbacks.h"
#include "network/udp/GNUDPServerCallbacks.h"
#include "server/detection/GNUDPServer.h"
#include "support/DetectionPorts.h"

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
constexpr int kServerPort = detection_ports::kServer;
constexpr int kClientPort = detection_ports::kClient;

// The text is built from the reported length rather than up to a terminating zero, since the
// payload is counted bytes.
std::string PayloadText(const GNUDPMessage& message)
{
    int length = 0;
    const std::vector<char> payload = message.GetPayload(length);
    return std::string(payload.data(), static_cast<size_t>(length));
}

// Builds the bytes a peer would send. For "one" they are "RRRRiiiiinnnggg,-1,0,one": a fixed tag,
// the two numbers given here, then the payload, separated by commas.
std::string Envelope(const std::string& payload)
{
    const GBuffer bytes =
        MakeRingDatagram(GNUDPMessage(payload.data(), static_cast<int>(payload.size()), -1, 0));
    return std::string(bytes.GetData(), static_cast<size_t>(bytes.GetLength()));
}

// Answers "echo:<payload>", declines "decline", throws for "throw".
class EchoCallbacks : public GNUDPServerCallbacks
{
public:
    // The result decides whether a reply goes out: true sends what was put into reply, false sends
    // nothing. The call is counted before either early way out, so declined and throwing requests
    // count too.
    bool HandleReply(const GNUDPMessage& request, GNUDPMessage& reply) override
    {
        ++mCalls;
        const std::string text = PayloadText(request);
        if (text == "throw")
            throw std::runtime_error("reply failed");
        if (text == "decline")
            return false;
        int length = 0;
        mLastAddress = request.GetAddress(length).data();
        reply.SetPayload(("echo:" + text).c_str());
        return true;
    }

    std::atomic<int> mCalls{0};
    std::string mLastAddress;
};

class GNUDPServerTest : public ::testing::Test
{
protected:
    // Skips the test when another process holds one of the fixed ports, as the result would then
    // say nothing about the server.
    void SetUp() override { QC_SKIP_WHEN_DETECTION_PORTS_TAKEN(kServerPort, kClientPort); }

    network_test::NetworkScope mNetwork;
    EchoCallbacks mCallbacks;
};
} // namespace

TEST_F(GNUDPServerTest, RepliesReachEachSendersPort)
{
    GNUDPServer server(&mCallbacks);
    ASSERT_TRUE(server.Listen(kServerPort));
    LoopbackSocket first;
    LoopbackSocket second;
    first.SendTo(kServerPort, Envelope("one"));
    second.SendTo(kServerPort, Envelope("two"));
    const std::optional<Datagram> toFirst = first.Receive();
    const std::optional<Datagram> toSecond = second.Receive();
    // Each socket has a port of its own, so a reply sent to the wrong sender would show up as a
    // missing or swapped text.
    ASSERT_TRUE(toFirst && toSecond);
    // Spelled out as raw bytes instead of through Envelope, so a change in the format on both
    // sides at once would still be noticed.
    EXPECT_EQ("RRRRiiiiinnnggg,-1,0,echo:one", toFirst->mBytes);
    EXPECT_EQ("RRRRiiiiinnnggg,-1,0,echo:two", toSecond->mBytes);
    EXPECT_EQ(kServerPort, toFirst->mSourcePort);
    EXPECT_EQ("127.0.0.1", mCallbacks.mLastAddress);
}

TEST_F(GNUDPServerTest, UnansweredDatagramsThenAGoodRequest)
{
    GNUDPServer server(&mCallbacks);
    ASSERT_TRUE(server.Listen(kServerPort));
    LoopbackSocket peer;
    peer.SendTo(kServerPort, "not an envelope");
    // The tag alone, without the numbers and payload that should follow it.
    peer.SendTo(kServerPort, "RRRRiiiiinnnggg");
    peer.SendTo(kServerPort, Envelope("decline"));
    peer.SendTo(kServerPort, Envelope("throw"));
    peer.SendTo(kServerPort, Envelope("good"));
    // The first reply that arrives answers the good request.
    const std::optional<Datagram> reply = peer.Receive();
    ASSERT_TRUE(reply);
    EXPECT_EQ(Envelope("echo:good"), reply->mBytes);
    // Decline, throw and good reach the handler, which makes three; the two malformed datagrams
    // are dropped before it.
    EXPECT_EQ(3, mCallbacks.mCalls);
    // The server keeps answering after a failing handler.
    peer.SendTo(kServerPort, Envelope("again"));
    const std::optional<Datagram> again = peer.Receive();
    ASSERT_TRUE(again);
    EXPECT_EQ(Envelope("echo:again"), again->mBytes);
}

TEST_F(GNUDPServerTest, TakenPortFailsAndDestructionReturnsAtOnce)
{
    LoopbackSocket taken(kServerPort);
    ASSERT_TRUE(taken.IsBound());
    auto server = std::make_unique<GNUDPServer>(&mCallbacks);
    EXPECT_FALSE(server->Listen(kServerPort));
    // The server never began to listen, so its destructor must not wait for a receiving loop that
    // does not exist.
    server.reset();
}

TEST_F(GNUDPServerTest, AfterDestructionThePortBindsAgainAndNothingIsAnswered)
{
    LoopbackSocket peer;
    {
        GNUDPServer server(&mCallbacks);
        ASSERT_TRUE(server.Listen(kServerPort));
        // A second call while listening is refused, and the exchange below shows that the first
        // one goes on working.
        EXPECT_FALSE(server.Listen(kServerPort));
        peer.SendTo(kServerPort, Envelope("before"));
        // The reply proves that the server was really answering, so the silence after its
        // destruction means something.
        ASSERT_TRUE(peer.Receive());
    }
    // Binding succeeds only if the destructor has closed the server's socket. This socket then
    // takes the next datagram, which shows that it arrived and that no server answered it.
    LoopbackSocket rebound(kServerPort);
    EXPECT_TRUE(rebound.IsBound());
    peer.SendTo(kServerPort, Envelope("after"));
    const std::optional<Datagram> atRebound = rebound.Receive();
    ASSERT_TRUE(atRebound);
    EXPECT_EQ(Envelope("after"), atRebound->mBytes);
    EXPECT_EQ(0, peer.CountWaiting());
}

TEST_F(GNUDPServerTest, StopThenListenAgain)
{
    GNUDPServer server(&mCallbacks);
    ASSERT_TRUE(server.Listen(kServerPort));
    server.Stop();
    // Stop has to release the port and leave the object reusable, or this second Listen would
    // fail.
    ASSERT_TRUE(server.Listen(kServerPort));
    LoopbackSocket peer;
    peer.SendTo(kServerPort, Envelope("back"));
    const std::optional<Datagram> reply = peer.Receive();
    ASSERT_TRUE(reply);
    EXPECT_EQ(Envelope("echo:back"), reply->mBytes);
}

TEST_F(GNUDPServerTest, ClientFindsTheServer)
{
    class StopOnEcho : public GNUDPClientCallbacks
    {
    public:
        // Returning true ends the client's search. The payload is kept in either case, so a failed
        // comparison shows what did arrive.
        bool HandleMessage(const GNUDPMessage& message) override
        {
            mPayload = PayloadText(message);
            return mPayload == "echo:QCVS";
        }
        std::string mPayload;
    } clientCallbacks;

    GNUDPServer server(&mCallbacks);
    ASSERT_TRUE(server.Listen(kServerPort));
    GNUDPClient client(kClientPort, GBuffer("127.0.0.1"), kServerPort, 5, &clientCallbacks);
    ASSERT_TRUE(client.Start(GNUDPMessage("QCVS", -1, 0)));
    // Waits for the client to become inactive before the payload is read, since the reply is
    // handled while the client is active.
    ASSERT_TRUE(WaitFor([&] { return !client.IsActive(); }));
    EXPECT_EQ("echo:QCVS", clientCallbacks.mPayload);
}

TEST_F(GNUDPServerTest, IdleServerDoesNotSpin)
{
    GNUDPServer server(&mCallbacks);
    // No datagram is sent, so nearly all the measured time should be spent blocked. A loop that
    // polled without blocking would use close to a full second.
    ASSERT_TRUE(server.Listen(kServerPort));
    // Under 0.2 s of processor time in each second.
    EXPECT_LT(network_test::ProcessCPUShareOver(std::chrono::seconds(1)), 0.2);
}

// Each round destroys the server with up to 20 datagrams unread or in work, to hit as many moments
// of the shutdown as possible. Listen must succeed every time, so each destructor has to free the
// port before the next round. Replies are not checked, because how many requests get answered
// depends on timing.
TEST_F(GNUDPServerTest, DestroyAFloodedServerManyTimes)
{
    LoopbackSocket peer;
    for (int round = 0; round < 2000; ++round)
    {
        auto server = std::make_unique<GNUDPServer>(&mCallbacks);
        ASSERT_TRUE(server->Listen(kServerPort));
        for (int i = 0; i < 20; ++i)
            peer.SendTo(kServerPort, Envelope("flood"));
        server.reset();
        peer.CountWaiting();
    }
}
