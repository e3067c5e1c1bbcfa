// A connection that the peer ends reaches the WebSocket client as exactly one
// disconnected event, raised before the client's event loop returns, whatever
// the order of close frame, TCP close and reset. The peer (Python, raw
// sockets on 127.0.0.1) ends every connection in the way the case names.

#include "network/front/GNFront.h"
#include "network/front/GNIPWorksFactory.h"
#include "network/tests/support/ChildPeer.h"
#include "network/tests/support/NetworkTestSupport.h"
#include "network/websocket/GNWSClientImp.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

using network_test::ChildPeer;
using network_test::PeerScript;

namespace
{
constexpr int kRounds = 20;
constexpr int kCloseNormal = 1000;
constexpr int kCloseAbnormal = 1006;
// The client's close time-out is 5 s; the rest is room for slow builds.
constexpr auto kLoopBound = std::chrono::seconds(20);

struct CloseCase
{
    const char* mMode;
    int mStatus;
    bool mError; // an error event comes before the disconnected one
};

void PrintTo(const CloseCase& c, std::ostream* out)
{
    *out << c.mMode;
}

struct Round
{
    bool mConnected = false;
    bool mStoppedByWatchdog = false;
    int mDisconnectsAtReturn = 0;
    int mDisconnects = 0;
    int mStatus = 0;
    int mErrors = 0;
    bool mConnectedAfterLoop = true;
};

// Connects and runs the client's event loop on this thread until it returns
// by itself; a watchdog stops it past the bound.
void RunRound(GNWSClientImp& client, int port, Round& round)
{
    client.SetDisconnectedFunction(
        [&round](int status, const GString&)
        {
            ++round.mDisconnects;
            round.mStatus = status;
        });
    client.SetErrorFunction([&round](int, const GString&) { ++round.mErrors; });
    const std::string url = "ws://127.0.0.1:" + std::to_string(port) + "/";
    round.mConnected = client.Connect(GString(url.c_str()));
    if (!round.mConnected)
        return;

    std::mutex mutex;
    std::condition_variable changed;
    bool returned = false;
    std::thread watchdog(
        [&]
        {
            std::unique_lock<std::mutex> lock(mutex);
            if (changed.wait_for(lock, kLoopBound, [&] { return returned; }))
                return;
            round.mStoppedByWatchdog = true;
            while (!changed.wait_for(lock, std::chrono::milliseconds(10), [&] { return returned; }))
                client.StopEventLoop();
        });
    client.RunEventLoop();
    round.mDisconnectsAtReturn = round.mDisconnects;
    {
        std::lock_guard<std::mutex> guard(mutex);
        returned = true;
    }
    changed.notify_all();
    watchdog.join();
    round.mConnectedAfterLoop = client.IsConnected();
    // Nothing more may come: neither from later processing nor from the close.
    for (int i = 0; i < 10; ++i)
        client.DoEvents();
    client.Disconnect();
}

class WebSocketCloseTest : public ::testing::TestWithParam<CloseCase>
{
protected:
    network_test::NetworkScope mNetwork;
};
} // namespace

TEST_P(WebSocketCloseTest, OneDisconnectedEventBeforeTheLoopReturns)
{
    const CloseCase& c = GetParam();
    ChildPeer peer({network_test::kPython, PeerScript("ws_close_peer.py"), c.mMode});
    const int port = peer.ReadPort();
    ASSERT_NE(0, port);
    auto* factory = dynamic_cast<GNIPWorksFactory*>(GNGetFactory());
    ASSERT_NE(nullptr, factory);

    // The rounds run side by side, so that the close time-out of a peer that
    // keeps its connection open is waited once, not twenty times.
    std::vector<std::unique_ptr<GNWSClientImp>> clients;
    for (int i = 0; i < kRounds; ++i)
        clients.emplace_back(factory->NewWSClient(0));
    std::vector<Round> rounds(kRounds);
    std::vector<std::thread> threads;
    for (int i = 0; i < kRounds; ++i)
        threads.emplace_back([&, i] { RunRound(*clients[i], port, rounds[i]); });
    for (std::thread& thread : threads)
        thread.join();

    for (int i = 0; i < kRounds; ++i)
    {
        SCOPED_TRACE("round " + std::to_string(i));
        const Round& round = rounds[i];
        ASSERT_TRUE(round.mConnected);
        EXPECT_FALSE(round.mStoppedByWatchdog);
        EXPECT_EQ(1, round.mDisconnectsAtReturn);
        EXPECT_EQ(1, round.mDisconnects);
        EXPECT_EQ(c.mStatus, round.mStatus);
        EXPECT_EQ(c.mError ? 1 : 0, round.mErrors);
        EXPECT_FALSE(round.mConnectedAfterLoop);
    }
}

INSTANTIATE_TEST_SUITE_P(PeerEndings, WebSocketCloseTest,
                         ::testing::Values(CloseCase{"normal", kCloseNormal, false},
                                           CloseCase{"late", kCloseNormal, false},
                                           CloseCase{"reset", kCloseAbnormal, true},
                                           CloseCase{"linger", kCloseNormal, false}),
                         [](const ::testing::TestParamInfo<CloseCase>& info) { return info.param.mMode; });
