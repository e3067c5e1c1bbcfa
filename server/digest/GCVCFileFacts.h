#pragma once

#include <cstdint>
#include <string>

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
    // The path itself is a symbolic link; the facts are its target's.
    bool mIsLink = false;

    // False (kind kMissing) when the item cannot be examined.
    static bool Read(const GPathName& path, GCVCFileFacts& out);
    // The same for the path's native bytes, for callers that have them.
    static bool ReadNative(const std::string& nativePath, GCVCFileFacts& out);
    // The same for an item of an open folder (its descriptor): the path is
    // not looked up from the root again.
    static bool ReadInFolder(int folder, const char* name, GCVCFileFacts& out);
};
