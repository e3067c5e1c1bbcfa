#pragma once

// Hands what the settings manager announces to the database watcher (watch
// settings and folders) and to the group-change pushes.

#include "server/settings/GCVTSettingsListener.h"

class SettingsChangeForwarder : public GCVTSettingsListener
{
public:
    void WatchSettingsChanged(bool enabled, int32_t minutes) override;
    void WatchedDatabasesChanged(const GTable<GPathName>& paths) override;
    std::unique_ptr<GroupChange> GroupsChanging(const GroupTable& before) override;
};
