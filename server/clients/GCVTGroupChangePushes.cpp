#include "server/clients/GCVTGroupChangePushes.h"

#include "server/app/GCVToolsLayer.h"

GCVTGroupChangePushes::GCVTGroupChangePushes(const GCVTGroupTable& before)
{
    GCVTConnectionTracker* tracker = GCVToolsLayer::GetConnectionTracker();
    if (tracker == nullptr)
        return;
    tracker->GetSubscribedUsers(mUsers);
    if (!mUsers.IsEmpty())
        mBefore = before;
}

void GCVTGroupChangePushes::Post(const GCVTGroupTable& after)
{
    if (mUsers.IsEmpty())
        return;
    GCVToolsLayer::PostActiveObject(new GCVTGroupChangeObject(std::move(mUsers), std::move(mBefore), after));
    mUsers.RemoveAll();
}
