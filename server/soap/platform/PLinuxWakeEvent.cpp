#include "server/soap/platform/PLinuxWakeEvent.h"

#include "foundation/platform/unix/PUNIXRetry.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

PLinuxWakeEvent::PLinuxWakeEvent() : mEvent(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

void PLinuxWakeEvent::Signal()
{
    const uint64_t one = 1;
    // A full counter (never in practice) already wakes the waiter.
    (void)PUNIXRetry(::write, mEvent.Get(), &one, sizeof one);
}

void PLinuxWakeEvent::Clear()
{
    uint64_t count = 0;
    // Non-blocking: nothing to take back reads EAGAIN, which is fine.
    (void)PUNIXRetry(::read, mEvent.Get(), &count, sizeof count);
}
