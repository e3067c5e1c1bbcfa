/*
 * Passes watch settings and watched paths straight to the watcher on the caller's thread, and
 * answers a coming group change with an object that posts the pushes once it is told the groups
 * after the change.
 */
#include "server/watcher/SettingsChangeForwarder.h"

#include "server/clients/GCVTGroupChangePushes.h"
#include "server/watcher/GCVTDatabaseWatcher.h"

namespace
{
class Pushes : public GCVTSettingsListener::GroupChange
{
public:
    Pushes(const GCVTSettingsListener::GroupTable& before, GCVTConnectionTracker& tracker,
           GThreadPool<GCVCActiveObject*>& executor)
        : mPushes(before, tracker, executor)
    {
    }
    void Changed(const GCVTSettingsListener::GroupTable& after) override { mPushes.Post(after); }

private:
    GCVTGroupChangePushes mPushes;
};
} // namespace

void SettingsChangeForwarder::WatchSettingsChanged(bool enabled, int32_t minutes)
{
    mWatcher.ApplyWatchSettings(enabled, minutes);
}

void SettingsChangeForwarder::WatchedDatabasesChanged(const GTable<GPathName>& paths)
{
    mWatcher.ApplyWatchedDatabases(paths);
}

std::unique_ptr<GCVTSettingsListener::GroupChange>
SettingsChangeForwarder::GroupsChanging(const GroupTable& before)
{
    if (mTracker == nullptr || mExecutor == nullptr)
        return nullptr;
    // The groups before the change must be handed over now, as Changed is given only those after
    // it.
    return std::make_unique<Pushes>(before, *mTracker, *mExecutor);
}
