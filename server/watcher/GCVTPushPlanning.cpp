/*
 * Turns the changes of a pass into one user's updates in steps that build on each other: an entry
 * for each subscribed kind, then his current files that changed or that replace a deleted one,
 * then the deletions of files he no longer has under that relative path. Changes are matched by
 * exact full path, replacements and deletions by relative path. No state outlives a call.
 */
#include "server/watcher/GCVTPushPlanning.h"

#include <algorithm>
#include <set>
#include <string>

namespace
{
std::string TextOf(const GPathName& path)
{
    return GCVTDatabaseWatcher::PathKey(path);
}

GCVCFileTypeUpdate& EntryOf(std::map<int32_t, GCVCFileTypeUpdate>& updates, int32_t fileType)
{
    GCVCFileTypeUpdate& entry = updates[fileType];
    entry.mFileType = fileType;
    return entry;
}
} // namespace

// The index is the position in mAttachments, and files refer to their content by it, so
// attachments must not be removed or reordered afterwards.
int32_t GCVCFileTypeUpdate::AddAttachment(const GPathName& path, const GPathName& relative)
{
    mAttachments.push_back({path, relative});
    return static_cast<int32_t>(mAttachments.size() - 1);
}

std::map<int32_t, GCVCFileTypeUpdate> PlanUserPush(const GCVTChangeTable& changes,
                                                   const GCVTUserPushInput& input)
{
    std::set<std::string> folders;
    for (const GPathName& folder : input.mFolders)
        folders.insert(TextOf(folder));

    // Deleted in one of the user's folders: a file of the same name from
    // another of them replaces it on the client.
    std::set<std::string> deletedHere;
    for (const auto& [path, change] : changes)
    {
        if (change.mDeleted && folders.contains(TextOf(change.mWatchedPath)))
            deletedHere.insert(TextOf(change.mRelativePath));
    }

    std::map<int32_t, GCVCFileTypeUpdate> updates;
    // Makes the entry even if no file follows. A missing mRestricted function counts as
    // unrestricted.
    for (int32_t type : input.mSubscribedTypes)
        EntryOf(updates, type).mRestricted = input.mRestricted && input.mRestricted(type);

    std::set<std::string> present;
    for (const GCVTUserPresetFile& file : input.mPresetFiles)
    {
        const std::string relative = TextOf(file.mRelativePath);
        present.insert(relative);
        const auto change = changes.find(TextOf(file.mPath));
        if (change != changes.end())
        {
            GCVCFileTypeUpdate& entry = EntryOf(updates, change->second.mFileType);
            // A deleted file has no content to send, which the index -1 says.
            const int32_t index =
                change->second.mDeleted ? -1 : entry.AddAttachment(file.mPath, file.mRelativePath);
            entry.mFiles.push_back({file.mRelativePath, change->second.mDeleted, index});
        }
        else if (deletedHere.contains(relative))
        {
            // Example: /a/x is deleted and the user also has an unchanged /b/x. The relative path
            // x is in deletedHere, so /b/x goes out with its content, and the last loop adds no
            // deletion because x is in present.
            GCVCFileTypeUpdate& entry = EntryOf(updates, file.mFileType);
            const int32_t index = entry.AddAttachment(file.mPath, file.mRelativePath);
            entry.mFiles.push_back({file.mRelativePath, false, index});
        }
    }

    const std::set<int32_t> subscribed(input.mSubscribedTypes.begin(), input.mSubscribedTypes.end());
    for (const auto& [path, change] : changes)
    {
        if (change.mDeleted && subscribed.contains(change.mFileType) &&
            !present.contains(TextOf(change.mRelativePath)))
            EntryOf(updates, change.mFileType).mFiles.push_back({change.mRelativePath, true, -1});
    }
    return updates;
}

bool HasFiles(const std::map<int32_t, GCVCFileTypeUpdate>& updates)
{
    return std::any_of(updates.begin(), updates.end(),
                       [](const auto& entry) { return !entry.second.mFiles.empty(); });
}
