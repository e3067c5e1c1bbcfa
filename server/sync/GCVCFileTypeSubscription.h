#pragma once

#include <cstdint>

#include "foundation/core/GBuffer.h"
#include "foundation/core/GTable.h"
#include "foundation/errors/GLngString.h"
#include "foundation/files/GPathName.h"
#include "foundation/text/GString.h"
#include "server/sync/GCVCClientInfo.h"
#include "server/sync/GCVCFileInformation.h"

// A client's subscription to one file type, with the files it already holds.
struct GCVCFileTypeSubscription
{
    GCVCClientInfo mClient;
    int32_t mFileType = 0;
    GTable<GCVCFileInformation> mFiles;
};
