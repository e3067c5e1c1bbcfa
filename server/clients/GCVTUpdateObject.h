#pragma once

// The push that follows a group change for one user and one file type:
// what the user held before the change against what he holds after it,
// sent to each of his connections subscribed to that type.

#include "foundation/core/GTable.h"
#include "foundation/text/GString.h"
#include "server/core/GCVCActiveObject.h"
#include "server/presets/GCVCPresetFile.h"

#include <cstdint>

class GCVTConnectionTracker;
class GCVTSettingsManager;

class GCVTUpdateObject : public GCVCActiveObject
{
public:
    // The files come from the groups of the settings; the push goes to the
    // user's connections in the tracker.
    GCVTUpdateObject(GCVTSettingsManager& settings, const GString& userName, int32_t fileTypeCode,
                     GCVTConnectionTracker& tracker);

    // Before and after the change; collection errors reach the caller.
    void CollectBefore();
    void CollectAfter();

    void Run() override;

private:
    void Collect(GTable<GCVCPresetFile>& outFiles, bool& outRestricted) const;

    GCVTSettingsManager& mSettings;
    GString mUserName;
    int32_t mFileTypeCode;
    GCVTConnectionTracker& mTracker;
    bool mRestrictedBefore = false;
    bool mRestrictedAfter = false;
    GTable<GCVCPresetFile> mBefore;
    GTable<GCVCPresetFile> mAfter;
};
