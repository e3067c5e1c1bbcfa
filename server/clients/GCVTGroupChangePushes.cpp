#include "server/clients/GCVTGroupChangePushes.h"

GCVTGroupChangePushes::GCVTGroupChangePushes(const GCVTGroupTable& before, GCVTConnectionTracker& tracker,
                                             GThreadPool<GCVCActiveObject*>& executor)
    : mTracker(tracker), mExecutor(executor)
{
    mTracker.GetSubscribedUsers(mUsers);
    if (!mUsers.IsEmpty())
        mBefore = before;
}

void GCVTGroupChangePushes::Post(const GCVTGroupTable& after)
{
    if (mUsers.IsEmpty())
        return;
    mExecutor.Post(new GCVTGroupChangeObject(std::move(mUsers), std::move(mBefore), after, &mTracker), true);
    mUsers.RemoveAll();
}
