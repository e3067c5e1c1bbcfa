/*
 * Checks that an event stays set until it is reset, that a wait in seconds gives up after its
 * bound, and that one Set releases all waiting threads.
 */
#include "server/soap/GEvent.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

TEST(GEventTest, SignalledEventReturnsAtOnceAndResetClearsIt)
{
    GEvent event;
    EXPECT_FALSE(event.IsSet());
    event.Set();
    EXPECT_TRUE(event.Wait(0));
    EXPECT_TRUE(event.Wait(3600)); // would hang the test if it waited
    event.Reset();
    EXPECT_FALSE(event.Wait(0));
}

TEST(GEventTest, UnsetEventTimesOutAfterTheBound)
{
    GEvent event;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(event.Wait(0.05));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
}

TEST(GEventTest, SetWakesEveryWaiter)
{
    GEvent event;
    std::atomic<int> woken{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 4; ++i)
        waiters.emplace_back(
            [&]
            {
                if (event.Wait(60))
                    ++woken;
            });
    // May run before some threads have reached their wait. They still wake, because the event
    // stays set rather than releasing only those already waiting.
    event.Set();
    for (std::thread& waiter : waiters)
        waiter.join();
    EXPECT_EQ(4, woken.load());
}
