#pragma once

#include <cstdint>

#include "foundation/core/GBuffer.h"
#include "foundation/core/GTable.h"
#include "foundation/errors/GLngString.h"
#include "foundation/files/GPathName.h"
#include "foundation/text/GString.h"

// One file of an update: changed (with its attachment) or deleted.
struct GCVCFileUpdateInfo
{
    GPathName mPath; // relative to the preset folder
    bool mDelete = false;
    int32_t mAttachmentIndex = -1; // -1: no attachment
};
