#pragma once

// What one preset kind contributes to one changed-file push to one user.

#include "foundation/files/GPathName.h"

#include <cstdint>
#include <vector>

struct GCVCFileTypeUpdate
{
    // One file of the update: changed (with its content among the
    // attachments) or deleted.
    struct File
    {
        GPathName mPath; // relative to the folder that distributes it
        bool mDelete = false;
        int32_t mAttachmentIndex = -1; // -1: no content goes with it
    };

    // The content of a changed file, read when the push is sent: opened
    // beneath its preset folder, whose path is the full path without the
    // relative one.
    struct Attachment
    {
        GPathName mPath;         // full path
        GPathName mRelativePath; // below the preset folder it was found in
    };

    int32_t mFileType = 0;
    std::vector<File> mFiles;             // in the order they were added
    bool mRestricted = false;             // the user gets only distributed presets of this kind
    std::vector<Attachment> mAttachments; // position = attachment index

    // Appends the file's content and returns its index.
    int32_t AddAttachment(const GPathName& path, const GPathName& relative);
};
