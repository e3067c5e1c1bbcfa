#pragma once

// What the settings manager tells the services above it: the watch settings,
// the folders to watch and each change of the groups. The owner of the
// services installs one; the manager includes none of them.

#include "foundation/core/GHashTable.h"
#include "foundation/core/GTable.h"
#include "foundation/files/GPathName.h"
#include "foundation/text/GString.h"
#include "server/settings/GCVTGroupInfo.h"

#include <cstdint>
#include <memory>

class GCVTSettingsListener
{
public:
    using GroupTable = GHashTable<GString, GCVTGroupInfo>;

    // One change of the groups, begun under the settings lock.
    class GroupChange
    {
    public:
        virtual ~GroupChange() = default;
        // Once the change is saved, with the groups as they are now.
        virtual void Changed(const GroupTable& after) = 0;
    };

    virtual ~GCVTSettingsListener() = default;

    // Called outside the settings lock.
    virtual void WatchSettingsChanged(bool enabled, int32_t minutes) = 0;
    // Called under the settings lock: the listener never waits for it.
    virtual void WatchedDatabasesChanged(const GTable<GPathName>& paths) = 0;
    // Before a change of the groups, under the settings lock; only copies
    // may be made here.
    virtual std::unique_ptr<GroupChange> GroupsChanging(const GroupTable& before) = 0;
};
