#pragma once

// Checks in the background whether the server can use preset folders: a
// worker thread asks CheckPath for each queued folder (the folder handed in
// last first) and keeps the problem text of every folder that has one.
// Updated tells when a text arises, changes or goes away. A check that
// does not reach the server changes nothing.

#include "admin/records/AdminMetaTypes.h"

#include "foundation/core/GHashTable.h"
#include "foundation/core/GTable.h"
#include "foundation/files/GPathName.h"
#include "foundation/text/GString.h"

#include <QReadWriteLock>
#include <QThread>

class GCVATPathVerifier : public QThread
{
    Q_OBJECT

public:
    explicit GCVATPathVerifier(QObject* parent = nullptr);
    // Empties the queue and waits for the check in hand; nothing is sent
    // from then on.
    ~GCVATPathVerifier() override;

    // Puts the folder at the front of the queue (once) and starts the worker
    // when it is idle.
    void AddPath(const GPathName& path);
    // The same for several folders, which then lead the queue in the given
    // order.
    void AddPaths(const GTable<GPathName>& paths);
    // Copies the folder's problem text into outError when it has one;
    // otherwise leaves outError as it is.
    void GetError(const GPathName& path, GString& outError);
    bool HasAnyError(const GTable<GPathName>& paths);

signals:
    // inError is empty when the folder's problem went away.
    void Updated(GPathName inPath, GString inError);

protected:
    void run() override;

private:
    // Under the write lock.
    void Enqueue(const GPathName& path);
    void StartIfIdle();
    // Asks the server; false when the call did not go through.
    bool Check(const GPathName& path, GString& outProblem);

    bool mBusy = false;
    bool mStopping = false;
    QReadWriteLock mLock;
    GTable<GPathName> mQueue;
    GHashTable<GPathName, GString> mErrors;
};
