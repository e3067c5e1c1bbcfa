#pragma once

#include "foundation/files/GPathName.h"

// One item of a folder listing, as the folder iterator consumes it.
struct PLinuxListingEntry
{
    GPathName mPath;
    bool mIsFolder = false;
    bool mIsHidden = false;
    bool mIsAlias = false;
};
