/*
 * Adds up running intervals: Start notes a clock reading and Stop adds the time since then to the
 * total. Repeating either call changes nothing, and the elapsed time can be read while running.
 */
#include "foundation/core/GStopwatch.h"

#include <chrono>

GStopwatch::GStopwatch() : mStart(0.0), mTotal(0.0), mRunning(false) {}

double GStopwatch::ReadClock()
{
    using Clock = std::chrono::steady_clock;
    static const Clock::time_point origin = Clock::now();
    return std::chrono::duration<double>(Clock::now() - origin).count();
}

void GStopwatch::Start()
{
    if (!mRunning)
    {
        mRunning = true;
        mStart = ReadClock();
    }
}

void GStopwatch::Stop()
{
    if (mRunning)
    {
        mTotal += ReadClock() - mStart;
        mRunning = false;
    }
}

void GStopwatch::Restart()
{
    mTotal = 0.0;
    mRunning = true;
    mStart = ReadClock();
}

void GStopwatch::Reset()
{
    mTotal = 0.0;
    mRunning = false;
}

double GStopwatch::GetElapsedSeconds() const
{
    return mRunning ? mTotal + (ReadClock() - mStart) : mTotal;
}

// Compares the last start reading too, so equal totals alone do not make two stopwatches equal.
bool GStopwatch::operator==(const GStopwatch& other) const
{
    return mStart == other.mStart && mTotal == other.mTotal && mRunning == other.mRunning;
}
