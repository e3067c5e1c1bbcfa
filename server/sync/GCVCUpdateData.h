#pragma once

#include <cstdint>

#include "foundation/core/GBuffer.h"
#include "foundation/core/GTable.h"
#include "foundation/errors/GLngString.h"
#include "foundation/files/GPathName.h"
#include "foundation/text/GString.h"
#include "server/sync/GCVCFileUpdateInfo.h"

// The changes of one file type pushed to a client.
struct GCVCUpdateData
{
    int32_t mFileType = 0;
    GTable<GCVCFileUpdateInfo> mFiles;
    bool mRestricted = false;
};
