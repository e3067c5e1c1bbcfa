#pragma once

// Decides which changes of a comparison pass concern one user, per preset
// kind. Everything about the user comes in as values, so the rule can be
// checked without clients or groups.

#include "server/watcher/GCVCFileTypeUpdate.h"
#include "server/watcher/GCVTDatabaseWatcher.h"

#include <functional>
#include <map>
#include <vector>

// One of the user's current preset files.
struct GCVTUserPresetFile
{
    int32_t mFileType = 0;
    GPathName mPath;         // full path
    GPathName mRelativePath; // below the folder it was found in
};

struct GCVTUserPushInput
{
    std::vector<GPathName> mFolders; // the folders of the user's groups
    std::vector<int32_t> mSubscribedTypes;
    std::function<bool(int32_t fileType)> mRestricted;
    // One per relative path, of the subscribed kinds, in the user's folders.
    std::vector<GCVTUserPresetFile> mPresetFiles;
};

// The user's updates by file type; an entry for every subscribed kind, most
// of them usually without files.
std::map<int32_t, GCVCFileTypeUpdate> PlanUserPush(const GCVTChangeTable& changes,
                                                   const GCVTUserPushInput& input);

// Whether at least one update has at least one file.
bool HasFiles(const std::map<int32_t, GCVCFileTypeUpdate>& updates);
