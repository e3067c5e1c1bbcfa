// Starting and awaiting the components' loop threads.

#include "foundation/platform/unix/PUNIXThreadImp.h"
#include "network/udp/GNLoopThread.h"

#include <stdexcept>

#include <gtest/gtest.h>

namespace
{
struct FailingThreadImp
{
    // Throwing here makes the start fail at the thread itself, which GNStartLoopThread has to
    // report as false.
    static void StartDetachedThread(void (*)(void*), void*) { throw std::runtime_error("no thread"); }
};

class FailingLoop : public GThreadBase<FailingThreadImp>
{
public:
    void Run() override {}
};

class EndingLoop : public GThreadBase<PUNIXThreadImp>
{
public:
    void Run() override
    {
        ++mRuns;
        // The store comes last, after the count: a waiter may go on and destroy the loop once it
        // sees false, so Run must not touch a member after this. Release order makes the increment
        // visible to a thread that reads the flag with acquire order.
        mRunning.store(false, std::memory_order_release);
    }
    std::atomic<bool> mRunning{false};
    std::atomic<int> mRuns{0};
};
} // namespace

TEST(GNLoopThreadTest, FailedStartClearsRunning)
{
    FailingLoop loop;
    std::atomic<bool> running{false};
    EXPECT_FALSE(GNStartLoopThread(loop, running));
    EXPECT_FALSE(running.load());
    // Nothing is left to wait for.
    GNWaitForLoopEnd(running);
}

TEST(GNLoopThreadTest, WaitReturnsOnceTheLoopHasEnded)
{
    EndingLoop loop;
    ASSERT_TRUE(GNStartLoopThread(loop, loop.mRunning));
    GNWaitForLoopEnd(loop.mRunning);
    EXPECT_EQ(1, loop.mRuns.load());
}
