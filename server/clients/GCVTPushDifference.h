#pragma once

// What a client must change to hold a wanted list of preset files: an
// update record that deletes, replaces and adds files, and the full paths
// of the files whose contents go with it, in attachment order.

#include "foundation/core/GTable.h"
#include "foundation/files/GPathName.h"
#include "server/presets/GCVCPresetFile.h"
#include "server/sync/GCVCFileInformation.h"
#include "server/sync/GCVCUpdateData.h"

struct GCVTPush
{
    GCVCUpdateData mUpdate;
    GTable<GPathName> mAttachmentPaths;
    // Each attachment's path below its preset folder, which is its full path
    // without it.
    GTable<GPathName> mAttachmentRelativePaths;

    // Reads every attachment whole, in order, opened beneath its preset
    // folder (see GCVTServedFile.h); a file gone, unreadable, led out of
    // its folder by a link or beyond the bound since it was collected
    // raises, and nothing is sent.
    void ReadAttachments(GTable<GBuffer>& outContents) const;
};

// The client's reported files against the files its user should hold; a
// changed file's entry carries the client's path.
void ComputePush(const GTable<GCVCFileInformation>& held, const GTable<GCVCPresetFile>& wanted, int32_t code,
                 bool restricted, GCVTPush& outPush);
// What the user held before a group change against what he holds after it;
// a changed file's entry carries the path after.
void ComputePush(const GTable<GCVCPresetFile>& before, const GTable<GCVCPresetFile>& after, int32_t code,
                 bool restricted, GCVTPush& outPush);
