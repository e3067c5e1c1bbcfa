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
    ASSERT_TRUE(WaitUntilElapsed(watch, 0.05));
    watch.Stop();
    ASSERT_GT(watch.GetElapsedSeconds(), 0.05);

    // Restart drops the old total: right after it the watch shows no more
    // than the time that passed around the call.
    const auto before = std::chrono::steady_clock::now();
    watch.Restart();
    const double afterRestart = watch.GetElapsedSeconds();
    const double window = std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
    EXPECT_TRUE(watch.IsRunning());
    EXPECT_LE(afterRestart, window + 1e-6);
    ASSERT_TRUE(WaitUntilElapsed(watch, afterRestart));

    // Reset stops a running watch at zero.
    watch.Reset();
    EXPECT_FALSE(watch.IsRunning());
    EXPECT_EQ(watch.GetElapsedSeconds(), 0.0);
    watch.Start();
    ASSERT_TRUE(WaitUntilElapsed(watch, 0.0));
    watch.Stop();
    watch.Reset();
    EXPECT_EQ(watch.GetElapsedSeconds(), 0.0);
}
