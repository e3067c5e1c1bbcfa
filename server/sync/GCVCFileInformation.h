#pragma once

#include <cstdint>

#include "foundation/core/GBuffer.h"
#include "foundation/core/GTable.h"
#include "foundation/errors/GLngString.h"
#include "foundation/files/GPathName.h"
#include "foundation/text/GString.h"

// A file a desktop client holds: its path relative to the preset folder and
// its MD5 digest.
struct GCVCFileInformation
{
    GPathName mPath;
    GBuffer mDigest; // 16 raw bytes
};
