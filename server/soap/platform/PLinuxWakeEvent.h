#pragma once

// Wakes a thread that waits on Get() at once, instead of at its time-out.

#include "foundation/platform/unix/PUNIXFileDescriptor.h"

class PLinuxWakeEvent
{
public:
    PLinuxWakeEvent();

    // -1 when the event could not be made: waiters then wake at their
    // time-out only.
    int Get() const { return mEvent.Get(); }
    void Signal();
    // Takes a signal back, so that the next wait waits again.
    void Clear();

private:
    PUNIXFileDescriptor mEvent;
};
