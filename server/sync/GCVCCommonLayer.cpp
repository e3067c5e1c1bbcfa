/*
 * Starts and stops the process-wide digest tracker by a plain start count, kept with the tracker
 * in two file-level variables without a lock. Each constructor or Init needs one destructor or
 * Term.
 */
#include "server/sync/GCVCCommonLayer.h"

#include "foundation/startup/GBasicFramework.h"
#include "server/digest/GCVCMD5HashTracker.h"
#include "server/sync/SyncMessages.h"

namespace
{
int gStartCount = 0;
GCVCMD5HashTracker* gTracker = nullptr;
} // namespace

GCVCCommonLayer::GCVCCommonLayer(const GPathName& cachePath, bool writeAtShutDown)
{
    Init(cachePath, writeAtShutDown);
}

GCVCCommonLayer::~GCVCCommonLayer()
{
    Term();
}

void GCVCCommonLayer::Init(const GPathName& cachePath, bool writeAtShutDown)
{
    if (gStartCount != 0)
    {
        // A later start only counts: its cachePath and writeAtShutDown are ignored.
        ++gStartCount;
        return;
    }
    // Two references, released together by the last Term.
    GBasicFramework::Initialize();
    GBasicFramework::Initialize();
    try
    {
        gTracker = new GCVCMD5HashTracker(cachePath, writeAtShutDown);
        RegisterSyncMessages();
    }
    catch (...)
    {
        // A failed start leaves the layer stopped.
        delete gTracker;
        gTracker = nullptr;
        GBasicFramework::Terminate();
        GBasicFramework::Terminate();
        throw;
    }
    // Set last, so that after a failed start the next Init tries again.
    gStartCount = 1;
}

void GCVCCommonLayer::Term()
{
    if (gStartCount == 0 || --gStartCount != 0)
        return;
    // The tracker goes while the framework is still up, the reverse of the start.
    delete gTracker;
    gTracker = nullptr;
    GBasicFramework::Terminate();
    GBasicFramework::Terminate();
}

GCVCMD5HashTracker* GCVCCommonLayer::GetMD5HashTracker()
{
    return gTracker;
}
