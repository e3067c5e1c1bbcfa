// The kit's UDP component through the layer's wrapper, on loopback ports
// that the system picks.

#include "foundation/core/GBasicFramework.h"
#include "network/binding/GNKitBinding.h"
#include "network/binding/UDP.h"
#include "network/errors/GNMessageTables.h"
#include "support/LoopbackSocket.h"
#include "support/NetworkTestSupport.h"

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

using network_test::Datagram;
using network_test::LoopbackSocket;

namespace
{
// Plays the application's handler. DoEvents calls FireDataIn on the calling thread, and mResult
// and mThrow choose how the handler answers. The source fields hold the latest datagram's sender,
// while mReceived collects across calls.
class RecordingUDP : public UDP
{
public:
    int FireDataIn(const char* datagram, int length, const char* sourceAddress, int sourcePort) override
    {
        // The throw comes before the recording, so a datagram whose handler failed is absent from
        // mReceived.
        if (mThrow)
            throw std::runtime_error("handler failed");
        // Built from the length, not up to a terminator, so zero bytes inside the datagram are
        // kept.
        mReceived.push_back(std::string(datagram, static_cast<size_t>(length)));
        mSourceAddress = sourceAddress;
        mSourcePort = sourcePort;
        return mResult;
    }

    bool mThrow = false;
    int mResult = 0;
    std::vector<std::string> mReceived;
    std::string mSourceAddress;
    int mSourcePort = 0;
};

class KitUDPTest : public ::testing::Test
{
protected:
    KitUDPTest()
    {
        RegisterNetworkMessages();
        GNLoadKitLibrary(GPathName());
    }
    // The body of the destructor runs before mFoundation is destroyed, so the kit is unloaded
    // while the framework still exists.
    ~KitUDPTest() override { GNUnloadKitLibrary(); }

    // The cast is unchecked: Fn has to be the pointer type that belongs to the function asked for.
    template <class Fn> static Fn Entry(GNKitFunction function)
    {
        return reinterpret_cast<Fn>(GNKitEntryPoint(GNKitComponent::kUDP, function));
    }

    // Runs event processing until the component has seen the count.
    static bool ProcessUntil(RecordingUDP& udp, size_t count)
    {
        // The count is the total since udp was made, not the number of new datagrams, and more may
        // have arrived. What DoEvents returns is ignored, so an interrupted or failed call just
        // leads to another try until WaitFor gives up.
        return network_test::WaitFor(
            [&]
            {
                udp.DoEvents();
                return udp.mReceived.size() >= count;
            });
    }

    GBasicFramework mFoundation;
};
} // namespace

TEST_F(KitUDPTest, UnknownAndDestroyedHandles)
{
    // A made-up value that no create call in this test returned. The raw entry points are used
    // because the wrapper class offers no way to pass a foreign handle.
    void* const unknown = reinterpret_cast<void*>(static_cast<intptr_t>(987654321));
    EXPECT_EQ(kGNKitErrorBadHandle,
              Entry<GNKitSetFn>(GNKitFunction::kSet)(unknown, GNKitUDP::kRemotePort, 0, nullptr, 0));
    EXPECT_EQ(kGNKitErrorBadHandle, Entry<GNKitDoFn>(GNKitFunction::kDo)(unknown, GNKitUDP::kDoEvents, 0,
                                                                         nullptr, nullptr, nullptr));
    // This entry point returns a pointer, so a bad handle shows as null instead of an error code.
    EXPECT_EQ(nullptr,
              Entry<GNKitGetFn>(GNKitFunction::kGet)(unknown, GNKitUDP::kActive, 0, nullptr, nullptr));
    EXPECT_EQ(kGNKitErrorBadHandle, Entry<GNKitDestroyFn>(GNKitFunction::kDestroy)(unknown));
    EXPECT_EQ(kGNKitErrorBadHandle, Entry<GNKitDestroyFn>(GNKitFunction::kDestroy)(nullptr));
    EXPECT_STREQ("Bad file number", Entry<GNKitGetLastErrorFn>(GNKitFunction::kGetLastError)(unknown));

    void* handle = Entry<GNKitCreateFn>(GNKitFunction::kCreate)(nullptr, nullptr, "", 0);
    ASSERT_NE(nullptr, handle);
    // Activated first, so that the destruction below has to deal with a component that is still
    // active.
    EXPECT_EQ(
        0, Entry<GNKitDoFn>(GNKitFunction::kDo)(handle, GNKitUDP::kActivate, 0, nullptr, nullptr, nullptr));
    EXPECT_EQ(kGNKitOK, Entry<GNKitDestroyFn>(GNKitFunction::kDestroy)(handle));
    // The stale value must be recognised as such: a second destroy and a later call both get the
    // bad handle code.
    EXPECT_EQ(kGNKitErrorBadHandle, Entry<GNKitDestroyFn>(GNKitFunction::kDestroy)(handle));
    EXPECT_EQ(kGNKitErrorBadHandle, Entry<GNKitDoFn>(GNKitFunction::kDo)(handle, GNKitUDP::kDoEvents, 0,
                                                                         nullptr, nullptr, nullptr));
}

TEST_F(KitUDPTest, PropertiesStatesAndErrors)
{
    RecordingUDP udp;
    EXPECT_FALSE(udp.IsActive());
    EXPECT_EQ(GNKitUDP::kErrorNotActive, udp.DoEvents());
    EXPECT_STREQ("The class must be active for this operation", udp.GetLastError());
    // No remote host has been set here either, yet the error is about the inactive state, so that
    // check comes first.
    EXPECT_EQ(GNKitUDP::kErrorNotActive, udp.Send("x", 1));

    // The refused inputs differ in kind: an unknown name, text where a number belongs, a number
    // too large, a name with no value, and ports above and below the valid range.
    EXPECT_EQ(kGNKitErrorInvalidArgument, udp.Config("NoSuchSetting=1"));
    EXPECT_EQ(kGNKitErrorInvalidArgument, udp.Config("SelectWaitMillis=abc"));
    EXPECT_EQ(kGNKitErrorInvalidArgument, udp.Config("SelectWaitMillis=99999999"));
    EXPECT_EQ(kGNKitErrorInvalidArgument, udp.Config("ShareLocalPort"));
    EXPECT_EQ(kGNKitErrorInvalidArgument, udp.SetLocalPort(70000));
    EXPECT_EQ(kGNKitErrorInvalidArgument, udp.SetRemotePort(-1));
    EXPECT_EQ(0, udp.Config("SelectWaitMillis=5"));
    EXPECT_STREQ("", udp.GetLastError());

    // Port 0 asks the system for a free port. After Activate, GetLocalPort gives the port really
    // bound, hence the check for more than zero.
    EXPECT_EQ(0, udp.SetLocalPort(0));
    ASSERT_EQ(0, udp.Activate());
    EXPECT_TRUE(udp.IsActive());
    EXPECT_GT(udp.GetLocalPort(), 0);
    EXPECT_EQ(GNKitUDP::kErrorAlreadyActive, udp.Activate());
    // 1234 is a valid port, so the refusal can only come from the active state. The same goes for
    // ShareLocalPort below.
    EXPECT_EQ(GNKitUDP::kErrorLocalPortWhileActive, udp.SetLocalPort(1234));
    EXPECT_STREQ("You cannot change the LocalPort while the class is Active", udp.GetLastError());
    EXPECT_EQ(GNKitUDP::kErrorShareLocalPortWhileActive, udp.Config("ShareLocalPort=true"));
    // Each Set clears the last error.
    EXPECT_EQ(0, udp.SetRemotePort(9));
    EXPECT_STREQ("", udp.GetLastError());
    EXPECT_EQ(0, udp.Deactivate());
    EXPECT_FALSE(udp.IsActive());
    // Deactivate may be repeated without an error, unlike Activate.
    EXPECT_EQ(0, udp.Deactivate());
}

// A DoEvents waiting its longest time-out ends on Interrupt from another
// thread; only the wake makes it report kGNKitErrorInterrupted, so no clock
// is needed to tell. An interrupt that comes before the wait is kept for it.
TEST_F(KitUDPTest, InterruptFromAnotherThreadEndsTheWait)
{
    LoopbackSocket peer;
    RecordingUDP udp;
    const std::string longestWait = "SelectWaitMillis=" + std::to_string(GNKitUDP::kMaxSelectWaitMillis);
    ASSERT_EQ(0, udp.Config(longestWait.c_str()));
    ASSERT_EQ(0, udp.Activate());
    for (int round = 0; round < 5; ++round)
    {
        int result = 0;
        // The thread writes result through a reference; it is read after join, so the two threads
        // do not race for it.
        std::thread waiter([&] { result = udp.DoEvents(); });
        // Nothing orders this call against the waiter's entry into DoEvents. Either order has to
        // give the same result, and the five rounds give both a chance to occur.
        EXPECT_EQ(0, udp.Interrupt());
        waiter.join();
        EXPECT_EQ(kGNKitErrorInterrupted, result) << round;
    }
    // Two interrupts arrive while nobody waits, and the following call must report the
    // interruption without the long wait.
    EXPECT_EQ(0, udp.Interrupt());
    EXPECT_EQ(0, udp.Interrupt());
    EXPECT_EQ(kGNKitErrorInterrupted, udp.DoEvents());
    EXPECT_TRUE(udp.mReceived.empty());

    // Each wake is taken back by the call it ended: the next ones read.
    peer.SendTo(udp.GetLocalPort(), "after");
    // ProcessUntil ignores the result of DoEvents, so this shows that reading works again, not how
    // many calls the two interrupts ended.
    ASSERT_TRUE(ProcessUntil(udp, 1));
    EXPECT_EQ("after", udp.mReceived[0]);
}

TEST_F(KitUDPTest, TakenPortFailsWithAddressInUse)
{
    // Holds its port until the end of the test, so the bind inside Activate is bound to fail.
    LoopbackSocket taken;
    ASSERT_TRUE(taken.IsBound());
    RecordingUDP udp;
    udp.SetLocalPort(taken.Port());
    EXPECT_EQ(kGNKitErrorAddressInUse, udp.Activate());
    EXPECT_STREQ("Address is already in use", udp.GetLastError());
    // A failed Activate must leave the component inactive, not half open.
    EXPECT_FALSE(udp.IsActive());
}

TEST_F(KitUDPTest, SendsAndReceivesWholeDatagrams)
{
    LoopbackSocket peer;
    RecordingUDP udp;
    ASSERT_EQ(0, udp.Activate());
    udp.SetRemoteHost("127.0.0.1");
    udp.SetRemotePort(peer.Port());
    // The length is given because the literal holds a zero byte: without it the string would end
    // after "a" and have 1 byte instead of 5.
    const std::string bytes("a\0b,c", 5);
    ASSERT_EQ(0, udp.Send(bytes.data(), static_cast<int>(bytes.size())));
    const std::optional<Datagram> got = peer.Receive();
    ASSERT_TRUE(got);
    EXPECT_EQ(bytes, got->mBytes);
    // The datagram leaves from the bound local port, so a peer can answer to the port it sees.
    EXPECT_EQ(udp.GetLocalPort(), got->mSourcePort);

    // A host name resolves too; "localhost" stays on loopback.
    udp.SetRemoteHost("localhost");
    ASSERT_EQ(0, udp.Send("name", 4));
    ASSERT_TRUE(peer.Receive());
    udp.SetRemoteHost("");
    EXPECT_NE(0, udp.Send("x", 1));

    peer.SendTo(udp.GetLocalPort(), std::string("in\0coming", 9));
    ASSERT_TRUE(ProcessUntil(udp, 1));
    EXPECT_EQ(std::string("in\0coming", 9), udp.mReceived[0]);
    EXPECT_EQ("127.0.0.1", udp.mSourceAddress);
    EXPECT_EQ(peer.Port(), udp.mSourcePort);
}

TEST_F(KitUDPTest, OneCallReadsAtMostSixtyFourDatagrams)
{
    LoopbackSocket peer;
    RecordingUDP udp;
    ASSERT_EQ(0, udp.Activate());
    for (int i = 0; i < 100; ++i)
        peer.SendTo(udp.GetLocalPort(), std::to_string(i));
    // Loopback queues each datagram before its send returns.
    udp.DoEvents();
    // With 64 for each call, the 100 waiting datagrams need at least two: 64 are delivered here
    // and 36 are left for ProcessUntil. The limit keeps a steady sender from holding one call
    // forever.
    EXPECT_EQ(static_cast<size_t>(GNKitUDP::kMaxDatagramsPerCall), udp.mReceived.size());
    ASSERT_TRUE(ProcessUntil(udp, 100));
    // With the count reached, first and last in place show that the split between calls neither
    // dropped nor swapped the ends.
    EXPECT_EQ("0", udp.mReceived.front());
    EXPECT_EQ("99", udp.mReceived.back());
}

TEST_F(KitUDPTest, HandlerResultEndsTheCall)
{
    LoopbackSocket peer;
    RecordingUDP udp;
    ASSERT_EQ(0, udp.Activate());
    // A result other than 0 stops the reading, and DoEvents hands it to its caller unchanged. The
    // value 77 has no further meaning here.
    udp.mResult = 77;
    peer.SendTo(udp.GetLocalPort(), "one");
    peer.SendTo(udp.GetLocalPort(), "two");
    EXPECT_EQ(77, udp.DoEvents());
    EXPECT_EQ(1u, udp.mReceived.size());
    udp.mResult = 0;
    // The count of 2 includes "one" from the call that was stopped; "two" had stayed in the queue.
    ASSERT_TRUE(ProcessUntil(udp, 2));
    EXPECT_EQ("two", udp.mReceived[1]);
}

TEST_F(KitUDPTest, HandlerExceptionLeavesDoEventsAndTheComponentStillWorks)
{
    LoopbackSocket peer;
    RecordingUDP udp;
    ASSERT_EQ(0, udp.Activate());
    udp.mThrow = true;
    peer.SendTo(udp.GetLocalPort(), "fails");
    peer.SendTo(udp.GetLocalPort(), "kept");
    bool thrown = false;
    // The handler's exception has to pass through the component and come out of DoEvents with its
    // type and text intact. The loop allows for calls that return before the first datagram is
    // seen.
    ASSERT_TRUE(network_test::WaitFor(
        [&]
        {
            try
            {
                udp.DoEvents();
            }
            catch (const std::runtime_error& error)
            {
                thrown = std::string(error.what()) == "handler failed";
            }
            return thrown;
        }));
    // Must be reset before the next DoEvents, or the handler would throw for "kept" as well and it
    // would not be recorded.
    udp.mThrow = false;
    // The datagram behind the failing one waits for the next call.
    ASSERT_TRUE(ProcessUntil(udp, 1));
    EXPECT_EQ("kept", udp.mReceived[0]);
    udp.SetRemoteHost("127.0.0.1");
    udp.SetRemotePort(peer.Port());
    // Sending is tried too, since a component left busy by the exception could still fail here.
    EXPECT_EQ(0, udp.Send("still", 5));
    const std::optional<Datagram> got = peer.Receive();
    ASSERT_TRUE(got);
    EXPECT_EQ("still", got->mBytes);
}
