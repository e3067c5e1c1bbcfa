/*
 * Keeps a poll array behind an opaque pointer, so that users of the header need no poll.h.
 * Descriptors are added first, then Wait fills in their results, which stay until the next Wait.
 */
#include "server/soap/platform/PLinuxWaitList.h"

#include "foundation/platform/unix/PUNIXRetry.h"

#include <poll.h>

#include <vector>

struct PLinuxWaitList::Waits
{
    std::vector<pollfd> mList;
};

PLinuxWaitList::PLinuxWaitList() : mWaits(std::make_unique<Waits>()) {}

PLinuxWaitList::~PLinuxWaitList() = default;

size_t PLinuxWaitList::AddReadable(int descriptor)
{
    mWaits->mList.push_back(pollfd{descriptor, POLLIN, 0});
    return mWaits->mList.size() - 1;
}

int PLinuxWaitList::Wait(std::chrono::milliseconds bound)
{
    return PUNIXRetry(::poll, mWaits->mList.data(), mWaits->mList.size(), static_cast<int>(bound.count()));
}

bool PLinuxWaitList::IsReadable(size_t index) const
{
    return (mWaits->mList[index].revents & POLLIN) != 0;
}

bool PLinuxWaitList::HasReported(size_t index) const
{
    // poll reports POLLERR, POLLHUP and POLLNVAL unasked, so this can be true where IsReadable is
    // false.
    return mWaits->mList[index].revents != 0;
}
