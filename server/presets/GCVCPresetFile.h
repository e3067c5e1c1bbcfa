#pragma once

#include "foundation/core/GBuffer.h"
#include "foundation/files/GPathName.h"

class GFileType;

// One distributed preset file.
struct GCVCPresetFile
{
    GFileType* mFileType = nullptr; // the kind of the file's extension; not owned
    GPathName mPath;                // full path
    GPathName mRelativePath;        // below the preset folder it was found in
    GBuffer mDigest;                // 16 raw MD5 bytes
};
