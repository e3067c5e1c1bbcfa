// The ping of 127.0.0.1. Sending echo requests needs an ICMP datagram socket
// (net.ipv4.ping_group_range) or a raw one (root or CAP_NET_RAW); without
// either the ping reports false and the reply cases are skipped.

#include "network/component/GNFactory.h"
#include "network/front/GNFront.h"
#include "network/dns/GNPingImp.h"
#include "network/kit/common/KitSystem.h"
#include "network/kit/ping/KitPing.h"
#include "support/NetworkTestSupport.h"

#include <arpa/inet.h>
#include <chrono>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

namespace
{
bool CanSendEchoRequests()
{
    bool raw = false;
    gnkit::UniqueDescriptor socketFD(gnkit::KitPing::OpenSocket(raw));
    return socketFD.Get() >= 0;
}

class GNPingTest : public ::testing::Test
{
protected:
    void SetUp() override { mPing.reset(GNGetFactory()->NewPing()); }

    network_test::NetworkScope mScope;
    std::unique_ptr<GNPingImp> mPing;
};

TEST_F(GNPingTest, EmptyHostFailsWithoutSending)
{
    EXPECT_FALSE(mPing->Ping(GBuffer(""), 1, 32));
}

TEST_F(GNPingTest, LoopbackAnswers)
{
    if (!CanSendEchoRequests())
    {
        // Still no exception, only false.
        EXPECT_FALSE(mPing->Ping(GBuffer("127.0.0.1"), 1, 32));
        GTEST_SKIP() << "no ICMP datagram socket (net.ipv4.ping_group_range) and no raw socket (CAP_NET_RAW)";
    }
    EXPECT_TRUE(mPing->Ping(GBuffer("127.0.0.1"), 5, 32));
    // Two pings in a row, each on a component of its own; sizes at the ends.
    EXPECT_TRUE(mPing->Ping(GBuffer("127.0.0.1"), 5, 0));
    EXPECT_TRUE(mPing->Ping(GBuffer("localhost"), 0, 1400));
    EXPECT_TRUE(mPing->Ping(GBuffer("127.0.0.1"), 5, 70000));
    EXPECT_FALSE(mPing->Ping(GBuffer("no-such-host.invalid"), 1, 32));
}

TEST(KitPingWaitTest, NoReplyEndsAtTheTimeOut)
{
    // A socket that receives nothing stands in for a silent host: the wait
    // ends at its deadline with the time-out code, and nothing is sent.
    gnkit::UniqueDescriptor silent(socket(AF_INET, SOCK_DGRAM, 0));
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(0, bind(silent.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address));
    gnkit::EchoRequest request;
    request.mTarget = htonl(INADDR_LOOPBACK);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(10060,
              gnkit::KitPing::WaitForReply(silent.Get(), false, request, start + std::chrono::seconds(1)));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

TEST(KitPingWaitTest, OnlyTheMatchingReplyCounts)
{
    gnkit::EchoRequest request;
    request.mIdentifier = 0x4242;
    request.mSequence = 9;
    request.mPayload = "payload!";
    request.mTarget = htonl(INADDR_LOOPBACK);
    std::vector<unsigned char> reply = gnkit::MakeEchoRequest(request);
    reply[0] = 0; // echo reply
    reply[2] = reply[3] = 0;
    const uint16_t checksum = gnkit::InternetChecksum(reply.data(), reply.size());
    reply[2] = static_cast<unsigned char>(checksum >> 8);
    reply[3] = static_cast<unsigned char>(checksum & 0xff);
    EXPECT_TRUE(gnkit::IsEchoReply(reply.data(), reply.size(), false, request.mTarget, request));
    // Another source, our own request, a damaged payload, a short packet.
    EXPECT_FALSE(gnkit::IsEchoReply(reply.data(), reply.size(), false, htonl(0x7f000002), request));
    const std::vector<unsigned char> ownRequest = gnkit::MakeEchoRequest(request);
    EXPECT_FALSE(gnkit::IsEchoReply(ownRequest.data(), ownRequest.size(), false, request.mTarget, request));
    std::vector<unsigned char> damaged = reply;
    damaged.back() ^= 1;
    EXPECT_FALSE(gnkit::IsEchoReply(damaged.data(), damaged.size(), false, request.mTarget, request));
    EXPECT_FALSE(gnkit::IsEchoReply(reply.data(), 6, false, request.mTarget, request));
    // Behind an IPv4 header, as raw sockets deliver it.
    std::vector<unsigned char> withHeader(20, 0);
    withHeader[0] = 0x45;
    withHeader[9] = 1;
    withHeader.insert(withHeader.end(), reply.begin(), reply.end());
    EXPECT_TRUE(gnkit::IsEchoReply(withHeader.data(), withHeader.size(), true, request.mTarget, request));
    withHeader[0] = 0x4f; // a header longer than the packet holds
    EXPECT_FALSE(gnkit::IsEchoReply(withHeader.data(), withHeader.size(), true, request.mTarget, request));
}
} // namespace
