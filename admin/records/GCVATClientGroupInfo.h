#pragma once

// The application's record of one group as the administrator edits it: the
// twin of the management service's group record, member for member. Lists
// keep the order in which they were filled; nothing sorts or checks them.

#include "protocol/management/conversions/GCVASUser.h"

#include "foundation/core/GTable.h"
#include "foundation/files/GPathName.h"

#include <QString>
#include <QStringList>

// The twelve preset type keys, in the order of their display names.
extern const QString kPresetActionLists;
extern const QString kPresetColorLibraries;
extern const QString kPresetColorManagementPresets;
extern const QString kPresetDesignLayouts;
extern const QString kPresetGlobalChanges;
extern const QString kPresetOutputIntents;
extern const QString kPresetPreflightProfileComparisons;
extern const QString kPresetPreflightProfiles;
extern const QString kPresetPreflightReportTemplates;
extern const QString kPresetTembolos;
extern const QString kPresetWorkspaces;
extern const QString kPresetVariableSets;

// The twelve keys in that order.
const QStringList& GetPresetTypeKeys();

class GCVATClientGroupInfo
{
public:
    explicit GCVATClientGroupInfo(const QString& name = QString());
    virtual ~GCVATClientGroupInfo();
    GCVATClientGroupInfo(const GCVATClientGroupInfo& other);
    GCVATClientGroupInfo& operator=(const GCVATClientGroupInfo& other);

    const QString& GetGroupId() const { return mGroupId; }
    const QString& GetGroupName() const { return mGroupName; }
    int GetIncludeOption() const { return mIncludeOption; }
    const GTable<GCVASUser>& GetIncludeUsers() const { return mIncludeUsers; }
    const QStringList& GetIncludeGroups() const { return mIncludeGroups; }
    const GTable<GCVASUser>& GetExcludeUsers() const { return mExcludeUsers; }
    const QStringList& GetExcludeGroups() const { return mExcludeGroups; }
    const GTable<GPathName>& GetDatabasePaths() const { return mDatabasePaths; }
    const QStringList& GetRestrictedPresetTypes() const { return mRestrictedPresetTypes; }

    void SetGroupId(const QString& id) { mGroupId = id; }
    void SetGroupName(const QString& name) { mGroupName = name; }
    void SetIncludeOption(int option) { mIncludeOption = option; }
    void SetIncludeUsers(const GTable<GCVASUser>& users) { CopyUsers(users, mIncludeUsers); }
    void SetIncludeGroups(const QStringList& ids) { mIncludeGroups = ids; }
    void SetExcludeUsers(const GTable<GCVASUser>& users) { CopyUsers(users, mExcludeUsers); }
    void SetExcludeGroups(const QStringList& ids) { mExcludeGroups = ids; }
    void SetDatabasePaths(const GTable<GPathName>& paths);
    void SetRestrictedPresetTypes(const QStringList& keys) { mRestrictedPresetTypes = keys; }

    // The key's display name, translated in the group tool's context; any
    // other text comes back unchanged, with a warning.
    static QString TranslatePreset(QString key);

private:
    // Empties the target (keeping its storage) and appends copies in order;
    // nothing happens when both are the same table.
    static void CopyUsers(const GTable<GCVASUser>& from, GTable<GCVASUser>& to);

    QString mGroupId;
    QString mGroupName;
    int mIncludeOption = 0;
    GTable<GCVASUser> mIncludeUsers;
    QStringList mIncludeGroups;
    GTable<GCVASUser> mExcludeUsers;
    QStringList mExcludeGroups;
    GTable<GPathName> mDatabasePaths;
    QStringList mRestrictedPresetTypes;
};
