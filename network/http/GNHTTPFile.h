#pragma once

// A file to send with a form: its field name and its path.

#include "foundation/core/GBuffer.h"
#include "foundation/files/GPathName.h"

struct GNHTTPFile
{
    GBuffer name;
    GPathName path;

    bool operator==(const GNHTTPFile& other) const
    {
        return name == other.name && path.GetString() == other.path.GetString();
    }
};
