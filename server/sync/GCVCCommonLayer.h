#pragma once

#include "foundation/files/GPathName.h"

class GCVCMD5HashTracker;

// The process-wide base of the synchronisation side: the one digest tracker
// and the synchronisation message table. Starts are counted; only the first
// start and the last stop do the work. Init and Term run on one thread, at
// start-up and shut-down.
class GCVCCommonLayer
{
public:
    GCVCCommonLayer(const GPathName& cachePath, bool writeAtShutDown);
    virtual ~GCVCCommonLayer();
    GCVCCommonLayer(const GCVCCommonLayer&) = delete;
    GCVCCommonLayer& operator=(const GCVCCommonLayer&) = delete;

    static void Init(const GPathName& cachePath, bool writeAtShutDown);
    static void Term();

    // Null while the layer is stopped.
    static GCVCMD5HashTracker* GetMD5HashTracker();
};
