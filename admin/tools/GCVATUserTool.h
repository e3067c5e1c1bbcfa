#pragma once

// The controller of the server's user list: a cached copy of it, one
// management call per user added or removed, a question to the listeners
// before users are removed and the news afterwards. GUI thread only.

#include "admin/records/AdminMetaTypes.h"

#include "protocol/management/conversions/GCVASUser.h"

#include "foundation/core/GTable.h"

#include <QObject>
#include <QString>
#include <QStringList>

class GCVATUserTool : public QObject
{
    Q_OBJECT

public:
    explicit GCVATUserTool(QObject* parent = nullptr);

    // The cached list, loaded first when needed.
    GTable<GCVASUser> GetUsers();
    // Whether a cached user matches the name (its logon name in upper case,
    // or its display name).
    bool HasUser(const QString& name);

    void AddUsers(const QStringList& names);
    void AddUser(const QString& name);
    void RemoveUsers(const GTable<GCVASUser>& users);
    void RemoveUser(const GCVASUser& user);

signals:
    // The users the server added, as it returned them.
    void Added(GTable<GCVASUser> inUserNames);
    // Before anything is removed; a listener sets outCancel to stop it.
    void WillRemove(GTable<GCVASUser> inUserNames, bool& outCancel);
    void Removed(GTable<GCVASUser> inUserNames);

private:
    // Loads once until the next add or remove; a failed load is not retried.
    void LoadUserNames();

    GTable<GCVASUser> mUsers;
    bool mLoaded = false;
};
