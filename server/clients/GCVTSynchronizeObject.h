#pragma once

// The push that follows a subscription: the difference between what the
// client reported and what its user should hold, sent to that one client.

#include "foundation/core/GTable.h"
#include "server/clients/GCVTConnectionInfo.h"
#include "server/core/GCVCActiveObject.h"
#include "server/presets/GCVCPresetFile.h"
#include "server/sync/GCVCFileTypeSubscription.h"

class GCVTConnectionTracker;

class GCVTSynchronizeObject : public GCVCActiveObject
{
public:
    // The client is the tracker's record of the subscriber, so the push
    // goes where it registered from; the tracker marks it when a file
    // cannot be read.
    GCVTSynchronizeObject(const GCVCFileTypeSubscription& subscription, const GCVTConnectionInfo& client,
                          const GTable<GCVCPresetFile>& presetFiles, bool restricted,
                          GCVTConnectionTracker& tracker);

    void Run() override;

private:
    GCVCFileTypeSubscription mSubscription;
    GCVTConnectionInfo mClient;
    GTable<GCVCPresetFile> mPresetFiles;
    bool mRestricted;
    GCVTConnectionTracker& mTracker;
};
