#pragma once

// The server's settings database in memory: users, groups and preferences,
// kept in the configuration file. Every operation that changes something
// works on a copy, saves the copy and only then keeps it, so memory never
// holds a change the file does not. One recursive lock serialises all
// callers; operations call each other under it.

#include "foundation/core/GHashTable.h"
#include "foundation/core/GTable.h"
#include "foundation/errors/GLngString.h"
#include "foundation/files/GPathName.h"
#include "foundation/text/GString.h"
#include "protocol/management/conversions/GCVASUser.h"
#include "server/settings/GCVTGroupInfo.h"
#include "server/settings/GCVTPreferences.h"
#include "server/settings/GCVTSettingsListener.h"
#include "server/settings/UuidGenerator.h"

#include <mutex>
#include <ostream>

class GCVTSettingsManager
{
public:
    using GroupTable = GHashTable<GString, GCVTGroupInfo>;

    // Loads the file, or makes a new database (the user "Admin", the groups
    // "Administrator" and "Preflight") and saves it once. Load errors
    // (5206014, 5206016, file system errors) leave the constructor. The
    // listener, when there is one, is told the watch settings and folders at
    // once and every change afterwards; it outlives the manager.
    explicit GCVTSettingsManager(const GPathName& configPath, GCVTSettingsListener* listener = nullptr);
    GCVTSettingsManager(const GCVTSettingsManager&) = delete;
    GCVTSettingsManager& operator=(const GCVTSettingsManager&) = delete;
    virtual ~GCVTSettingsManager();

    // The longest chain of included and excluded groups that a change may
    // make: evaluating membership walks such chains for every request.
    static constexpr int kMaxGroupDepth = 64;

    // The file in the server's data folder: "Quarlex Corvane" in the maker's
    // machine-wide preferences folder.
    static GPathName GetDefaultConfigPath();

    void GetUsers(GTable<GCVASUser>& outUsers);
    void AddUser(const GString& name, GCVASUser& outUser);
    // The groups that named the user, each once.
    void RemoveUser(const GCVASUser& user, GTable<GString>& outChangedGroups);

    void GetGroupIds(GTable<GString>& outIds);
    void GetGroupName(const GString& id, GString& outName);
    void GetGroupInfo(const GString& id, GCVTGroupInfo& outGroup);
    void UpdateGroupInfo(const GCVTGroupInfo& group);
    // The identifier in the record is ignored; a new one is made.
    void AddGroup(const GCVTGroupInfo& group, GString& outId);
    // A copy named after the original with the first free " (n)", n >= 2.
    void DuplicateGroup(const GString& id, GString& outId);
    // The groups that included or excluded the removed one, each once.
    void RemoveGroup(const GString& id, GTable<GString>& outChangedGroups);

    // Empty when the path names a file or folder the current user may read;
    // else 5206018 (missing), 5206019 (unreadable) or the error's message.
    static void CheckPath(const GPathName& path, GLngString& outMessage);

    void SetPreferences(const GCVTPreferences& preferences);
    void GetPreferences(GCVTPreferences& outPreferences);

    friend std::ostream& operator<<(std::ostream& stream, GCVTSettingsManager& manager);

private:
    // What the file holds.
    struct Database
    {
        GroupTable mGroups;
        GTable<GCVASUser> mUsers;
        GCVTPreferences mPreferences;
    };

    void LoadConfig();
    // Writes the database into the file, keeping sections and keys the
    // manager does not know.
    void SaveConfig(const Database& database);
    // Saves the changed copy, then keeps it.
    void Commit(Database&& changed);
    // The same for a change of the groups; the watcher is always told.
    void CommitGroupChange(Database&& changed);
    void CreateDefaultConfig();
    // The database paths of every group, each once, in group order.
    static GTable<GPathName> CollectDatabasePaths(const Database& database);
    // Hands the groups' database paths to the listener. Called under the
    // lock: the watcher never waits for it while holding its own.
    void UpdateWatchedDatabases();
    void AnnounceWatchSettings(const GCVTPreferences& preferences);
    std::unique_ptr<GCVTSettingsListener::GroupChange> BeginGroupChange();

    void AddUserTo(Database& database, const GString& name, GCVASUser& outUser);
    void AddGroupTo(Database& database, const GCVTGroupInfo& group, GString& outId);
    void ValidateGroup(const GCVTGroupInfo& group);
    // Included groups must exist, and no chain through the group may be
    // longer than kMaxGroupDepth groups, unless it was as long before the
    // change. The group's id is empty for a new group.
    void CheckGroupGraph(const GCVTGroupInfo& group);
    void GetOtherGroupNames(const GString& id, GTable<GString>& outNames);
    bool HasGroupNamed(const GString& name);

    std::recursive_mutex mLock;
    UuidGenerator mGenerator;
    GPathName mConfigPath;
    GCVTSettingsListener* mListener;
    Database mData;
};
