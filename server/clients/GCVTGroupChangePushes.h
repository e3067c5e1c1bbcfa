#pragma once

// The pushes of a group change. Under the settings lock only copies are
// made: the users' connections (shared records, not copied) and the groups
// before and after the change.
// The collection and the sending run on an executor thread, once per
// distinct membership (the groups that include a user, before and after)
// and file-type code, so users in the same groups share one collection.

#include "foundation/core/GTable.h"
#include "server/clients/GCVTConnectionTracker.h"
#include "server/clients/GCVTPushDifference.h"
#include "server/core/GCVCActiveObject.h"
#include "server/core/GThreadPool.h"
#include "server/presets/PresetCollection.h"

#include <memory>
#include <vector>

class GCVTGroupChangeObject : public GCVCActiveObject
{
public:
    // What one membership and code come to; shared by the users who have it.
    struct Change
    {
        GCVTPush mPush;
        bool mRestrictedBefore = false;
        bool mRestrictedAfter = false;
        // The collection failed (logged): its users miss the change.
        bool mFailed = false;

        bool IsEmpty() const
        {
            return mPush.mUpdate.mFiles.IsEmpty() && mRestrictedBefore == mRestrictedAfter;
        }
    };
    struct UserChange
    {
        int mUser; // position among the subscribed users
        std::shared_ptr<const Change> mChange;
    };
    using Connections = std::vector<std::shared_ptr<const GCVTConnectionInfo>>;

    // The changes go to the tracker's connections; without a tracker the
    // object only collects.
    GCVTGroupChangeObject(GTable<GCVTSubscribedUser> users, GCVTGroupTable before, GCVTGroupTable after,
                          GCVTConnectionTracker* tracker = nullptr);
    // The users as the tracker's GetActiveConnectionsByUser gives them: each
    // with the kinds his connections subscribed to.
    GCVTGroupChangeObject(Connections connections, std::vector<int> starts, GCVTGroupTable before,
                          GCVTGroupTable after, GCVTConnectionTracker* tracker = nullptr);

    // Each user's change for each of his codes, in the order of the users.
    void Collect(std::vector<UserChange>& outChanges) const;
    // Collects, then sends each change that is not empty to every current
    // connection of its user.
    void Run() override;

private:
    int GetUserCount() const { return static_cast<int>(mStarts.size()) - 1; }
    const GCVTConnectionInfo& FirstOf(int user) const
    {
        return *mConnections[static_cast<size_t>(mStarts[static_cast<size_t>(user)])];
    }

    // User i's connections run from mStarts[i] to mStarts[i + 1].
    Connections mConnections;
    std::vector<int> mStarts;
    GCVTGroupTable mBefore;
    GCVTGroupTable mAfter;
    GCVTConnectionTracker* mTracker;
};

class GCVTGroupChangePushes
{
public:
    // Before the change, under the settings lock: the tracker's users with
    // their connections. The work goes to the executor.
    GCVTGroupChangePushes(const GCVTGroupTable& before, GCVTConnectionTracker& tracker,
                          GThreadPool<GCVCActiveObject*>& executor);
    GCVTGroupChangePushes(const GCVTGroupChangePushes&) = delete;
    GCVTGroupChangePushes& operator=(const GCVTGroupChangePushes&) = delete;

    // Once the change is saved: posts the work with the groups as they are
    // now. Nothing is posted without connections.
    void Post(const GCVTGroupTable& after);

private:
    GCVTConnectionTracker& mTracker;
    GThreadPool<GCVCActiveObject*>& mExecutor;
    GCVTGroupChangeObject::Connections mConnections;
    std::vector<int> mStarts;
    GCVTGroupTable mBefore;
};
