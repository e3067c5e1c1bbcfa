#pragma once

// What the operations of the two services use of the server, handed in by
// the owner of the servers. Apart from the handlers because the services'
// generated declarations cannot share one source. A null object is one not
// there (the settings not loaded, the tracker not running): the operations
// that need it answer so.

#include "server/core/GCVCActiveObject.h"
#include "server/core/GThreadPool.h"

#include <functional>

class GCVTConnectionTracker;
class GCVTSettingsManager;
class GString;

struct ManagerServices
{
    GCVTSettingsManager* mSettings = nullptr;
    GCVTConnectionTracker* mTracker = nullptr;
    // The synchronisation server's port and the address it was bound to
    // (empty: every interface); false while none runs.
    std::function<bool(int& outPort, GString& outHost)> mSyncServer;
};

struct SynchronizeServices
{
    GCVTSettingsManager* mSettings = nullptr;
    GCVTConnectionTracker* mTracker = nullptr;
    // Runs the pushes that follow a subscription.
    GThreadPool<GCVCActiveObject*>* mExecutor = nullptr;
};
