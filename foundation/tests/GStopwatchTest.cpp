#include "foundation/core/GStopwatch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

namespace
{
// Waits, with a bound, until the stopwatch shows time passing.
bool WaitUntilElapsed(const GStopwatch& watch, double seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (watch.GetElapsedSeconds() <= seconds)
        if (std::chrono::steady_clock::now() > deadline)
            return false;
    return true;
}
} // namespace

TEST(GStopwatch, FreshWatchIsStoppedAtZero)
{
    GStopwatch watch;
    EXPECT_FALSE(watch.IsRunning());
    EXPECT_EQ(watch.GetElapsedSeconds(), 0.0);
    EXPECT_TRUE(watch == GStopwatch());
}

TEST(GStopwatch, StartOnRunningWatchKeepsItsStart)
{
    GStopwatch watch;
    watch.Start();
    const GStopwatch copy = watch;
    ASSERT_TRUE(WaitUntilElapsed(watch, 0.0));
    watch.Start();
    EXPECT_TRUE(watch == copy);
}

TEST(GStopwatch, StopAddsTheIntervalOnceAndStoppedValueIsStable)
{
    GStopwatch watch;
    watch.Start();
    ASSERT_TRUE(WaitUntilElapsed(watch, 0.001));
    watch.Stop();
    const double first = watch.GetElapsedSeconds();
    EXPECT_GT(first, 0.001);
    watch.Stop();
    EXPECT_EQ(watch.GetElapsedSeconds(), first);
    EXPECT_EQ(watch.GetElapsedSeconds(), first);

    // A second interval adds to the total.
    watch.Start();
    ASSERT_TRUE(WaitUntilElapsed(watch, first + 0.001));
    watch.Stop();
    EXPECT_GT(watch.GetElapsedSeconds(), first);
}

TEST(GStopwatch, RestartAndReset)
{
    GStopwatch watch;
    watch.Start();
    ASSERT_TRUE(WaitUntilElapsed(watch, 0.002));
    watch.Stop();
    const double total = watch.GetElapsedSeconds();

    watch.Restart();
    EXPECT_TRUE(watch.IsRunning());
    EXPECT_LT(watch.GetElapsedSeconds(), total + 1.0);
    watch.Stop();
    watch.Reset();
    EXPECT_FALSE(watch.IsRunning());
    EXPECT_EQ(watch.GetElapsedSeconds(), 0.0);
}
