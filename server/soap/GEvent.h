#pragma once

// A flag that threads can wait for: Set wakes every waiter, Reset clears it.
// Waits are measured on the monotonic clock, so changing the wall clock
// neither shortens nor lengthens them.

#include <condition_variable>
#include <mutex>

class GEvent
{
public:
    GEvent() = default;
    GEvent(const GEvent&) = delete;
    GEvent& operator=(const GEvent&) = delete;

    void Set();
    void Reset();
    // True when the event is signalled, at once or within the seconds given;
    // false when the time passed without it.
    bool Wait(double seconds);
    bool IsSet();

private:
    std::mutex mLock;
    std::condition_variable mCondition;
    bool mSignalled = false;
};
