#pragma once

#include <cstdint>

#include "foundation/core/GBuffer.h"
#include "foundation/core/GTable.h"
#include "foundation/errors/GLngString.h"
#include "foundation/files/GPathName.h"
#include "foundation/text/GString.h"

// A yes/no answer with the error that may come with it.
struct GCVCBoolResult
{
    GLngString mError; // empty when none
    GString mTranslatedError;
    bool mValue = false;
};
