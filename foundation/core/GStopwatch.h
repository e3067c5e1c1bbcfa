#pragma once

// Measures elapsed time in seconds on the monotonic clock. Intervals add up:
// Stop and Start again continue the total. A stopwatch belongs to one thread
// at a time.
class GStopwatch
{
public:
    GStopwatch();

    void Start();
    void Stop();
    void Restart();
    void Reset();
    bool IsRunning() const { return mRunning; }
    double GetElapsedSeconds() const;

    bool operator==(const GStopwatch& other) const;

private:
    // Seconds since the process-wide reference point, which is taken the
    // first time any stopwatch reads the clock.
    static double ReadClock();

    double mStart;
    double mTotal;
    bool mRunning;
};
