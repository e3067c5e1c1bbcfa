#pragma once

// The controller of the server's groups: the cached list of group ids, the
// group operations one synchronous call at a time, the summary text of a
// group, and the question before users who are named by groups are
// removed. GUI thread only.

#include "admin/records/AdminMetaTypes.h"
#include "admin/records/GCVATClientGroupInfo.h"

#include <QObject>
#include <QString>
#include <QStringList>

class GCVATGroupTool : public QObject
{
    Q_OBJECT

public:
    explicit GCVATGroupTool(QObject* parent = nullptr);

    // Fills the id cache once, until an addition, duplication or removal.
    void LoadGroupIds();
    // The cached ids (empty after a failed load).
    QStringList GetGroupIds();
    // The name from the server; empty when the call failed. Shows nothing.
    QString GetGroupName(const QString& id);
    // True with the server's record in outInfo; false after an error box,
    // outInfo unchanged.
    bool GetGroupInfo(const QString& id, GCVATClientGroupInfo& outInfo);
    // The plain-text summary the Groups tab shows.
    QString GetGroupDescription(const QString& id);

    void AddGroup(const GCVATClientGroupInfo& info);
    void DuplicateGroups(const QStringList& ids);
    void DuplicateGroup(const QString& id);
    void RemoveGroups(const QStringList& ids);
    void RemoveGroup(const QString& id);
    void UpdateGroupInfo(const GCVATClientGroupInfo& info);
    // Updated once per id, in order.
    void EmitUpdated(const QStringList& ids);

    // Before users are removed: cancels when groups name them and the
    // administrator does not go on, or when the groups cannot be read.
    void OnUsersWillRemove(GTable<GCVASUser> users, bool& cancel);
    // The names of the groups whose included or excluded users hold one of
    // the users. False when a group could not be read. A failed load of the
    // ids is tried again here, so its box tells why the removal stops.
    bool FindGroupsOfUsers(const GTable<GCVASUser>& users, QStringList& outGroupNames);

signals:
    void Added(QStringList inGroupIds);
    void Removed(QStringList inGroupIds);
    void Updated(QString inGroupId);

private:
    // The names of the groups joined, with the warning line before them when
    // a name could not be fetched.
    QString DescribeGroups(const QStringList& ids);

    QStringList mGroupIds;
    bool mGroupIdsLoaded = false;
    bool mGroupIdsLoadFailed = false;
};
