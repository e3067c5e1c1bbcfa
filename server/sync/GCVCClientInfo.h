/*
 * Carries what a desktop client tells about itself as a plain record, held by each file type
 * subscription and copied field by field in SyncConversions.
 */
#pragma once

#include <cstdint>

#include "foundation/core/GBuffer.h"
#include "foundation/core/GTable.h"
#include "foundation/errors/GLngString.h"
#include "foundation/files/GPathName.h"
#include "foundation/text/GString.h"

// One desktop client as it registers.
struct GCVCClientInfo
{
    GString mUserName;
    int32_t mMajorVersion = 0;
    int32_t mMinorVersion = 0;
    GBuffer mURL; // ASCII
    int32_t mPort = 0;
    GString mAdditionalClientInfo;
    GString mLanguageCode;
};
