#include "server/clients/GCVTGroupChangePushes.h"

#include "server/clients/GCVTConnectionTracker.h"
#include "server/core/GCVToolsLayer.h"

GCVTGroupChangePushes::GCVTGroupChangePushes()
{
    GCVTConnectionTracker* tracker = GCVToolsLayer::GetConnectionTracker();
    if (tracker == nullptr)
        return;
    GTable<GCVTSubscribedUser> users;
    tracker->GetSubscribedUsers(users);
    for (const GCVTSubscribedUser& user : users)
    {
        for (const int32_t code : user.mCodes)
        {
            mObjects.push_back(std::make_unique<GCVTUpdateObject>(user.mUserName, code));
            mObjects.back()->CollectBefore();
        }
    }
}

void GCVTGroupChangePushes::CollectAfterAndPost()
{
    for (const std::unique_ptr<GCVTUpdateObject>& object : mObjects)
        object->CollectAfter();
    for (std::unique_ptr<GCVTUpdateObject>& object : mObjects)
        GCVToolsLayer::PostActiveObject(object.release());
    mObjects.clear();
}
