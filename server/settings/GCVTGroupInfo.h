#pragma once

// One group of the settings database: who belongs to it, which preset
// folders it distributes and which preset kinds it restricts. A copy behaves
// as a deep one; the user lists, which may name thousands of users, are
// never changed in place and so are shared between copies, which makes
// copying the groups for work outside the settings lock cheap.

#include "foundation/core/GBuffer.h"
#include "foundation/core/GTable.h"
#include "foundation/text/GString.h"
#include "protocol/management/conversions/GCVASUser.h"

#include <cstdint>
#include <memory>
#include <ostream>

class GCVTGroupInfo
{
public:
    enum IncludeOption
    {
        kIncludeEverybody = 0,     // "Everybody"
        kIncludeUsersAndGroups = 1 // "These Users and Groups"
    };

    // Empty identifier, include option 0 and empty lists.
    explicit GCVTGroupInfo(const GString& name);
    GCVTGroupInfo(const GCVTGroupInfo& other);
    GCVTGroupInfo& operator=(const GCVTGroupInfo& other);
    virtual ~GCVTGroupInfo();

    const GString& GetGroupId() const { return mGroupId; }
    void SetGroupId(const GString& id) { mGroupId = id; }
    const GString& GetGroupName() const { return mGroupName; }
    void SetGroupName(const GString& name) { mGroupName = name; }
    int32_t GetIncludeOption() const { return mIncludeOption; }
    void SetIncludeOption(int32_t option) { mIncludeOption = option; }
    const GTable<GCVASUser>& GetIncludeUsers() const { return *mIncludeUsers; }
    void SetIncludeUsers(const GTable<GCVASUser>& users) { mIncludeUsers = Share(users); }
    const GTable<GString>& GetIncludeGroups() const { return mIncludeGroups; }
    void SetIncludeGroups(const GTable<GString>& groups) { mIncludeGroups = groups; }
    const GTable<GCVASUser>& GetExcludeUsers() const { return *mExcludeUsers; }
    void SetExcludeUsers(const GTable<GCVASUser>& users) { mExcludeUsers = Share(users); }
    // Whether both user lists are the very ones of the other record (shared
    // by copying): a quick test that they name the same users.
    bool SharesUserLists(const GCVTGroupInfo& other) const
    {
        return mIncludeUsers == other.mIncludeUsers && mExcludeUsers == other.mExcludeUsers;
    }
    const GTable<GString>& GetExcludeGroups() const { return mExcludeGroups; }
    void SetExcludeGroups(const GTable<GString>& groups) { mExcludeGroups = groups; }
    const GTable<GString>& GetDatabasePaths() const { return mDatabasePaths; }
    void SetDatabasePaths(const GTable<GString>& paths) { mDatabasePaths = paths; }
    const GTable<GBuffer>& GetRestrictedPresetTypes() const { return mRestrictedPresetTypes; }
    void SetRestrictedPresetTypes(const GTable<GBuffer>& types) { mRestrictedPresetTypes = types; }

private:
    // Never null.
    using Users = std::shared_ptr<const GTable<GCVASUser>>;
    static Users Share(const GTable<GCVASUser>& users);
    static Users NoUsers();

    GString mGroupId;
    GString mGroupName;
    int32_t mIncludeOption = kIncludeEverybody;
    Users mIncludeUsers = NoUsers();
    GTable<GString> mIncludeGroups;
    Users mExcludeUsers = NoUsers();
    GTable<GString> mExcludeGroups;
    GTable<GString> mDatabasePaths;
    GTable<GBuffer> mRestrictedPresetTypes;
};

// The record for the dump log, one field per line between a begin and an
// end line; list entries on lines of their own.
std::ostream& operator<<(std::ostream& stream, const GCVTGroupInfo& group);
