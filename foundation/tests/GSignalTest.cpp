/*
 * Tests signals that are looked up by number and call their receivers in order. Receivers log
 * their names and can run an action in the middle of a delivery, which is how the tests change
 * registrations, throw, delete a receiver or fire again while a walk is under way. Delayed
 * receivers and attached messages wait until ProcessDelayedMessages is called. Signals are shared
 * by number across tests, so each test keeps to numbers of its own.
 */
#include "foundation/core/GDelayedMessageBase.h"
#include "foundation/core/GEmptyMessage.h"
#include "foundation/core/GReceiver.h"
#include "foundation/core/GSignal.h"
#include "foundation/errors/GSimpleException.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace
{
using Signal = GSignal<GEmptyMessage>;

// Records each call in a shared log and runs an optional action.
class Recorder : public GReceiver<GEmptyMessage>
{
public:
    // The log is borrowed and must outlive the recorder; recorders share one so that the order
    // between them shows.
    Recorder(std::string name, std::vector<std::string>* log) : mName(std::move(name)), mLog(log) {}

    void Receive(int32_t signalID, const GEmptyMessage&) override
    {
        // Logging comes before the action, so a receiver that throws or deletes itself still
        // leaves its entry.
        mLog->push_back(mName + (mWithID ? ":" + std::to_string(signalID) : ""));
        if (mAction)
        {
            // The copy keeps the callable alive while it runs: an action may reset mAction or
            // delete this recorder, and either would destroy the function being executed. For the
            // same reason no member may be touched after the call.
            auto action = mAction;
            action(*this);
        }
    }

    std::string mName;
    std::vector<std::string>* mLog;
    std::function<void(Recorder&)> mAction;
    bool mWithID = false;
};

// The log is cleared first, so the returned names belong to this firing and to those nested inside
// it.
std::string Fire(int32_t id, std::vector<std::string>& log)
{
    log.clear();
    Signal::GetSignal(id).Send(GEmptyMessage());
    std::string joined;
    for (const auto& entry : log)
        joined += (joined.empty() ? "" : " ") + entry;
    return joined;
}
} // namespace

TEST(GSignal, ReceiversAreCalledInListenOrderOncePerRegistration)
{
    std::vector<std::string> log;
    Recorder a("A", &log), b("B", &log), c("C", &log);
    a.Listen(9001);
    b.Listen(9001);
    c.Listen(9001);
    b.Listen(9001);
    EXPECT_EQ(Fire(9001, log), "A B C B");
    // One call removes one registration, the earliest: A B C B becomes A C B.
    b.StopListening(9001);
    EXPECT_EQ(Fire(9001, log), "A C B");
    c.StopListening(9002); // not held: nothing changes
    EXPECT_EQ(Fire(9001, log), "A C B");
    EXPECT_EQ(Fire(9003, log), "") << "a signal nobody listens to calls nobody";
}

TEST(GSignal, OneReceiverTellsSeveralSignalsApart)
{
    std::vector<std::string> log;
    Recorder a("A", &log);
    a.mWithID = true;
    a.Listen(9011);
    a.Listen(9012);
    EXPECT_EQ(Fire(9011, log), "A:9011");
    EXPECT_EQ(Fire(9012, log), "A:9012");
}

TEST(GSignal, ChangesDuringDeliveryNeitherSkipNorRepeat)
{
    std::vector<std::string> log;
    Recorder a("A", &log), b("B", &log), c("C", &log), d("D", &log);
    a.Listen(9021);
    b.Listen(9021);
    c.Listen(9021);

    // B stops listening while it is called: C still runs in the same firing.
    b.mAction = [](Recorder& self) { self.StopListening(9021); };
    EXPECT_EQ(Fire(9021, log), "A B C");
    EXPECT_EQ(Fire(9021, log), "A C");

    // A removes C before the walk reaches it; A lets D listen, and D is
    // called later in the same firing.
    a.mAction = [&](Recorder&)
    {
        c.StopListening(9021);
        d.Listen(9021);
        // Without this reset the second firing would register D again and give A D D.
        a.mAction = nullptr;
    };
    EXPECT_EQ(Fire(9021, log), "A D");
    EXPECT_EQ(Fire(9021, log), "A D");
}

TEST(GSignal, ReceiverDeletedWhileCalledDoesNotBreakTheWalk)
{
    std::vector<std::string> log;
    Recorder a("A", &log), c("C", &log);
    // B lives on the heap because its action deletes it during its own Receive. The walk must then
    // go on to C without touching B again.
    auto* b = new Recorder("B", &log);
    a.Listen(9031);
    b->Listen(9031);
    c.Listen(9031);
    b->mAction = [](Recorder& self) { delete &self; };
    EXPECT_EQ(Fire(9031, log), "A B C");
    EXPECT_EQ(Fire(9031, log), "A C");
}

TEST(GSignal, DestroyedReceiverIsTakenOffEverySignal)
{
    std::vector<std::string> log;
    Recorder a("A", &log);
    a.Listen(9041);
    {
        Recorder b("B", &log);
        b.Listen(9041);
        b.Listen(9042);
        // With two registrations here and one on 9042, the destructor has to remove all three, or
        // later firings would call a dead object.
        b.Listen(9041);
        EXPECT_EQ(Fire(9041, log), "A B B");
    }
    EXPECT_EQ(Fire(9041, log), "A");
    EXPECT_EQ(Fire(9042, log), "");
}

TEST(GSignal, ExceptionFromAReceiverReachesTheSenderWithTablesIntact)
{
    std::vector<std::string> log;
    Recorder a("A", &log), b("B", &log), c("C", &log);
    a.Listen(9051);
    b.Listen(9051);
    c.Listen(9051);
    b.mAction = [](Recorder&) { throw GSimpleException(2450); };
    log.clear();
    EXPECT_THROW(Signal::GetSignal(9051).Send(GEmptyMessage()), GSimpleException);
    // B logs before it throws and C is not reached. The full delivery afterwards shows that the
    // interrupted walk left nothing behind.
    EXPECT_EQ(log, (std::vector<std::string>{"A", "B"}));
    b.mAction = nullptr;
    EXPECT_EQ(Fire(9051, log), "A B C");
}

TEST(GSignal, ReceiverMayFireSignalsFromInsideReceive)
{
    std::vector<std::string> log;
    Recorder a("A", &log), b("B", &log);
    a.Listen(9061);
    b.Listen(9062);
    int depth = 0;
    a.mAction = [&](Recorder&)
    {
        Signal::GetSignal(9062).Send(GEmptyMessage());
        // The counter yields 1, 2 and 3, so 9061 is fired again twice, giving three rounds of A B
        // in one log.
        if (++depth < 3)
            Signal::GetSignal(9061).Send(GEmptyMessage());
    };
    EXPECT_EQ(Fire(9061, log), "A B A B A B");
}

TEST(GSignal, DeleteAllLeavesFreshEmptySignals)
{
    std::vector<std::string> log;
    Recorder a("A", &log);
    a.Listen(9071);
    Signal* before = &Signal::GetSignal(9071);
    EXPECT_EQ(&Signal::GetSignal(9071), before);
    // The pointer taken before must not be used past this call, since the next lookup gives a new
    // signal.
    GSignalBase::DeleteAll();
    // A still holds the ID, but the new signal has no receivers.
    EXPECT_EQ(Fire(9071, log), "");
    a.StopListening(9071); // finds the fresh signal; nothing to remove
    a.Listen(9071);
    EXPECT_EQ(Fire(9071, log), "A");
}

namespace
{
// Run logs a name, so both the number and the order of runs can be checked.
class CountingMessage : public GDelayedMessageBase
{
public:
    explicit CountingMessage(std::vector<std::string>* log, std::string name)
        : mLog(log), mName(std::move(name))
    {
    }
    void Run() override { mLog->push_back(mName); }
    std::vector<std::string>* mLog;
    std::string mName;
};
} // namespace

TEST(GSignal, DelayedReceiversRunOnlyWhenTheQueueIsDrained)
{
    std::vector<std::string> log;
    Recorder now("now", &log), later("later", &log);
    now.Listen(9081);
    Signal& signal = Signal::GetSignal(9081);
    signal.AddDelayedReceiver(&later);
    EXPECT_EQ(Fire(9081, log), "now");
    // Each Send queues a delivery of its own, so two firings give two calls in one drain; they are
    // not merged.
    signal.Send(GEmptyMessage());
    log.clear();
    GSignalBase::ProcessDelayedMessages();
    EXPECT_EQ(log, (std::vector<std::string>{"later", "later"}));
    log.clear();
    GSignalBase::ProcessDelayedMessages();
    EXPECT_TRUE(log.empty()) << "the queue is emptied by a drain";
    // The signal is still there after the test and refers to a local object, so the registration
    // is withdrawn before that object goes.
    signal.RemoveDelayedReceiver(&later);
}

TEST(GSignal, AttachedMessagesRunOnceAfterTheirSignalsFired)
{
    std::vector<std::string> log;
    CountingMessage shared(&log, "shared"), own(&log, "own");
    Signal& first = Signal::GetSignal(9091);
    Signal& second = Signal::GetSignal(9092);
    first.AddAttachedMessage(&shared);
    second.AddAttachedMessage(&shared);
    second.AddAttachedMessage(&own);

    GSignalBase::ProcessDelayedMessages();
    EXPECT_TRUE(log.empty()) << "nothing fired yet";

    // The shared message hangs on both signals and both fire, yet it runs once: firing sets a mark
    // instead of queueing a run for each Send, unlike delayed receivers.
    first.Send(GEmptyMessage());
    second.Send(GEmptyMessage());
    GSignalBase::ProcessDelayedMessages();
    EXPECT_EQ(log, (std::vector<std::string>{"shared", "own"}));

    log.clear();
    GSignalBase::ProcessDelayedMessages();
    EXPECT_TRUE(log.empty()) << "the fired flags are cleared by the drain";

    second.RemoveAttachedMessage(&shared);
    second.RemoveAttachedMessage(&own);
    second.Send(GEmptyMessage());
    GSignalBase::ProcessDelayedMessages();
    EXPECT_TRUE(log.empty());
    first.RemoveAttachedMessage(&shared);
}

namespace
{
// The counter is atomic because several sending threads may call Receive at the same time.
class CountingReceiver : public GReceiver<GEmptyMessage>
{
public:
    void Receive(int32_t, const GEmptyMessage&) override { mCalls.fetch_add(1); }
    std::atomic<int> mCalls{0};
};
} // namespace

TEST(GSignal, ThreadsFireListenAndStopListeningTogether)
{
    CountingReceiver steady;
    steady.Listen(9101);
    std::vector<std::thread> threads;
    // Four threads sending 2000 times each must reach the steady receiver exactly 8000 times,
    // whatever is registered or removed meanwhile; a lost or doubled call changes the sum.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            []
            {
                for (int i = 0; i < 2000; ++i)
                    Signal::GetSignal(9101).Send(GEmptyMessage());
            });
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            []
            {
                for (int i = 0; i < 500; ++i)
                {
                    // 9101 is left explicitly and 9102 through the destructor, so both ways of
                    // leaving run alongside the senders.
                    CountingReceiver transient;
                    transient.Listen(9101);
                    transient.Listen(9102);
                    transient.StopListening(9101);
                }
            });
    // Joining comes before the count is read and before the steady receiver is destroyed, so no
    // thread can still be calling it.
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(steady.mCalls.load(), 8000);
}
