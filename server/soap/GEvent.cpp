#include "server/soap/GEvent.h"

#include <chrono>

void GEvent::Set()
{
    std::lock_guard<std::mutex> lock(mLock);
    mSignalled = true;
    mCondition.notify_all();
}

void GEvent::Reset()
{
    std::lock_guard<std::mutex> lock(mLock);
    mSignalled = false;
}

bool GEvent::Wait(double seconds)
{
    // The deadline is taken once, so spurious wakes do not extend the wait.
    // Clamped to a day so that the conversion cannot overflow.
    const double clamped = seconds > 0 ? (seconds < 86400.0 ? seconds : 86400.0) : 0.0;
    const auto bound = std::chrono::duration<double>(clamped);
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(bound);
    std::unique_lock<std::mutex> lock(mLock);
    return mCondition.wait_until(lock, deadline, [this] { return mSignalled; });
}

bool GEvent::IsSet()
{
    std::lock_guard<std::mutex> lock(mLock);
    return mSignalled;
}
