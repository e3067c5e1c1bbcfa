#pragma once

#include <cstdint>

#include "foundation/files/GPathName.h"

// What the digest cache and the preset walk need to know of an item, read in
// one step with links followed.
struct GCVCFileFacts
{
    enum Kind
    {
        kMissing,
        kRegularFile,
        kFolder,
        // FIFOs, devices, sockets: never opened, since reading them can block.
        kOther
    };

    Kind mKind = kMissing;
    long long mSize = 0;
    long long mModifiedSeconds = 0;
    long mModifiedNanoseconds = 0;

    // False (kind kMissing) when the item cannot be examined.
    static bool Read(const GPathName& path, GCVCFileFacts& out);
};
