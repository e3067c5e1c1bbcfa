#pragma once

// The start and the awaited end of a component's loop thread. The loop
// clears its running flag as its very last touch of its object, so once the
// flag reads false the object may be deleted.

#include "foundation/platform/unix/GThreadBase.h"

#include <atomic>

// Sets running and starts the thread's Run. When the thread cannot start,
// running is cleared again and the result is false: left set, the flag would
// keep Stop and the destructor waiting for ever.
template <class Imp> bool GNStartLoopThread(GThreadBase<Imp>& thread, std::atomic<bool>& running)
{
    running.store(true, std::memory_order_release);
    try
    {
        thread.StartDetached();
    }
    catch (...)
    {
        // The caller reports a thread that did not start by the result.
        running.store(false, std::memory_order_release);
        return false;
    }
    return true;
}

// Waits until the loop clears running. The wait starts with short sleeps, so
// a loop that is about to end is not waited on for long, and grows to 50 ms
// steps for one that takes its time.
void GNWaitForLoopEnd(const std::atomic<bool>& running);
