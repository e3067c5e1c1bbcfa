#pragma once

// Hands what the settings manager announces to the database watcher (watch
// settings and folders) and to the group-change pushes.

#include "server/core/GCVCActiveObject.h"
#include "server/core/GThreadPool.h"
#include "server/settings/GCVTSettingsListener.h"

class GCVTConnectionTracker;
class GCVTDatabaseWatcher;

class SettingsChangeForwarder : public GCVTSettingsListener
{
public:
    // Without a tracker and an executor a change of the groups pushes
    // nothing.
    explicit SettingsChangeForwarder(GCVTDatabaseWatcher& watcher) : mWatcher(watcher) {}
    SettingsChangeForwarder(GCVTDatabaseWatcher& watcher, GCVTConnectionTracker& tracker,
                            GThreadPool<GCVCActiveObject*>& executor)
        : mWatcher(watcher), mTracker(&tracker), mExecutor(&executor)
    {
    }

    void WatchSettingsChanged(bool enabled, int32_t minutes) override;
    void WatchedDatabasesChanged(const GTable<GPathName>& paths) override;
    std::unique_ptr<GroupChange> GroupsChanging(const GroupTable& before) override;

private:
    GCVTDatabaseWatcher& mWatcher;
    GCVTConnectionTracker* mTracker = nullptr;
    GThreadPool<GCVCActiveObject*>* mExecutor = nullptr;
};
