#include "server/presets/PresetCollection.h"

#include "foundation/errors/GException.h"
#include "foundation/errors/GMessageID.h"
#include "foundation/errors/GSimpleException.h"
#include "foundation/files/GFileSystem.h"
#include "foundation/files/GFileSystemIterator.h"
#include "foundation/files/GFileType.h"
#include "foundation/platform/linux/PLinuxFolderTrail.h"
#include "foundation/system/GDumpStream.h"
#include "foundation/text/GUTF8Encoding.h"
#include "server/core/GCVToolsLayer.h"
#include "server/digest/GCVCFileFacts.h"
#include "server/digest/GCVCMD5HashTracker.h"
#include "server/presets/PresetFolderContainment.h"
#include "server/settings/GCVTSettingsManager.h"
#include "server/sync/GCVCCommonLayer.h"
#include "server/sync/SyncFileTypes.h"

#include <algorithm>
#include <string>

namespace
{
std::string Utf8(const GString& text)
{
    const GBuffer bytes = text.GetBytes(GUTF8Encoding::GetInstance());
    return std::string(bytes.GetData() == nullptr ? "" : bytes.GetData(), bytes.GetLength());
}

GCVTSettingsManager& Settings()
{
    GCVTSettingsManager* manager = GCVToolsLayer::GetSettingsManager();
    if (manager == nullptr)
        throw GSimpleException(GMessageID::kGeneralException);
    return *manager;
}

GCVCMD5HashTracker& Tracker()
{
    GCVCMD5HashTracker* tracker = GCVCCommonLayer::GetMD5HashTracker();
    if (tracker == nullptr)
        throw GSimpleException(GMessageID::kGeneralException);
    return *tracker;
}

// The group record, or an empty one when it cannot be read (logged).
GCVTGroupInfo ReadGroup(const GString& groupId)
{
    GCVTGroupInfo group{GString()};
    try
    {
        Settings().GetGroupInfo(groupId, group);
    }
    catch (const GException& e)
    {
        LogException(e);
        group = GCVTGroupInfo(GString());
    }
    return group;
}

bool MatchesAny(const GTable<GCVASUser>& users, const GString& user)
{
    for (const GCVASUser& entry : users)
        if (entry.Matches(user))
            return true;
    return false;
}

void LogSkipped(const GPathName& item, const char* reason)
{
    GDump::gDump << GDump::TimeStamp << " Preset collection - skipped " << Utf8(item.GetNativePath()) << ": "
                 << reason << std::endl;
}

// One walk of one preset folder.
class FolderWalk
{
public:
    FolderWalk(const GPathName& folder, const GTable<GFileType*>& kinds, GTable<GCVCPresetFile>& result)
        : mFolder(folder), mResult(result)
    {
        for (GFileType* kind : kinds)
            if (kind != nullptr)
                mKinds.Append(kind);
    }

    void Run()
    {
        GFileSystem::CheckPath(mFolder);
        Walk(mFolder, GPathName());
    }

private:
    void Walk(const GPathName& path, const GPathName& relativeFolder)
    {
        GCVCFileFacts facts;
        if (!GCVCFileFacts::Read(path, facts))
            return;
        if (facts.mKind != GCVCFileFacts::kFolder)
        {
            AddFile(path, relativeFolder, facts);
            return;
        }
        mTrail.Push(path);
        for (GFileSystemIterator it(path, GFileSystemIterator::kAllItems, 0); it.IsValid(); ++it)
        {
            const GPathName item = *it.GetCurrent();
            GCVCFileFacts itemFacts;
            if (!GCVCFileFacts::Read(item, itemFacts))
                continue;
            if (itemFacts.mKind != GCVCFileFacts::kFolder)
            {
                AddFile(item, relativeFolder, itemFacts);
                continue;
            }
            // A link may lead out of the preset folder, or back up the walk.
            if (!IsInsidePresetFolder(item, mFolder))
            {
                LogSkipped(item, "outside the preset folder");
                continue;
            }
            if (mTrail.Contains(item))
            {
                LogSkipped(item, "folder already on the walk");
                continue;
            }
            Walk(item, Join(relativeFolder, item.GetName()));
        }
        mTrail.Pop();
    }

    void AddFile(const GPathName& file, const GPathName& relativeFolder, const GCVCFileFacts& facts)
    {
        // Extensions compare exactly: "A.VAL" is no action list here.
        GFileType* kind = nullptr;
        const GString extension = file.GetExtension();
        for (GFileType* known : mKinds)
            if (known->GetExtensionRef() == extension)
                kind = known;
        if (kind == nullptr)
            return;
        // FIFOs and devices are never read: they could block the tracker.
        if (facts.mKind != GCVCFileFacts::kRegularFile)
        {
            LogSkipped(file, "not a regular file");
            return;
        }
        if (!IsInsidePresetFolder(file, mFolder))
        {
            LogSkipped(file, "outside the preset folder");
            return;
        }
        const GPathName relative = Join(relativeFolder, file.GetName());
        for (const GCVCPresetFile& present : mResult)
            if (present.mRelativePath == relative)
                return;
        GBuffer digest;
        if (!Tracker().GetHash(file, digest))
            return;
        GCVCPresetFile entry;
        entry.mFileType = kind;
        entry.mPath = file;
        entry.mRelativePath = relative;
        entry.mDigest = std::move(digest);
        mResult.Append(std::move(entry));
    }

    static GPathName Join(const GPathName& folder, const GString& name)
    {
        if (folder.IsEmpty())
            return GPathName(name);
        GPathName joined(folder);
        joined.Append(GPathName(name));
        return joined;
    }

    GPathName mFolder;
    GTable<GCVCPresetFile>& mResult;
    GTable<GFileType*> mKinds;
    PLinuxFolderTrail mTrail;
};
} // namespace

int EvaluateGroupMembership(const GString& user, const GString& groupId, GTable<GString>& path,
                            const GString& anchor)
{
    if (path.Find(groupId) >= 0)
        return groupId == anchor ? kMembershipAnchorReached : kMembershipNoAnswer;
    path.Append(groupId);
    struct Leave
    {
        GTable<GString>& path;
        const GString& id;
        ~Leave()
        {
            const int at = path.Find(id);
            if (at >= 0)
                path.Remove(at);
        }
    } leave{path, groupId};

    GCVTGroupInfo group{GString()};
    try
    {
        Settings().GetGroupInfo(groupId, group);
    }
    catch (const GException& e)
    {
        LogException(e);
        return kMembershipNoAnswer;
    }
    if (MatchesAny(group.GetExcludeUsers(), user))
        return kMembershipNotMember;
    for (const GString& excluded : group.GetExcludeGroups())
    {
        const int result = EvaluateGroupMembership(user, excluded, path, groupId);
        if (result == kMembershipMember || result == kMembershipAnchorReached)
            return kMembershipNotMember;
    }
    if (group.GetIncludeOption() == GCVTGroupInfo::kIncludeEverybody)
        return kMembershipMember;
    if (MatchesAny(group.GetIncludeUsers(), user))
        return kMembershipMember;
    for (const GString& included : group.GetIncludeGroups())
    {
        const int result = EvaluateGroupMembership(user, included, path, anchor);
        if (result == kMembershipMember || result == kMembershipAnchorReached)
            return result;
    }
    return kMembershipNotMember;
}

bool IsUserInGroup(const GString& user, const GString& groupId)
{
    GTable<GString> path;
    return EvaluateGroupMembership(user, groupId, path, GString()) == kMembershipMember;
}

void CollectUserPresetFiles(const GString& user, const GTable<GFileType*>& kinds,
                            GTable<GCVCPresetFile>& result)
{
    GTable<GString> ids;
    Settings().GetGroupIds(ids);
    GTable<GString> folders;
    for (const GString& id : ids)
    {
        if (!IsUserInGroup(user, id))
            continue;
        const GCVTGroupInfo group = ReadGroup(id);
        for (const GString& folder : group.GetDatabasePaths())
            folders.AppendUnique(folder);
    }
    if (folders.IsEmpty())
        return;
    std::sort(folders.begin(), folders.end(),
              [](const GString& a, const GString& b) { return a.Compare(b) < 0; });
    for (const GString& folder : folders)
        CollectPresetFilesInFolder(GPathName(folder), kinds, result);
}

void CollectUserDatabaseFolders(const GString& user, GTable<GPathName>& result)
{
    result.RemoveAll();
    GTable<GString> ids;
    Settings().GetGroupIds(ids);
    for (const GString& id : ids)
    {
        if (!IsUserInGroup(user, id))
            continue;
        const GCVTGroupInfo group = ReadGroup(id);
        for (const GString& folder : group.GetDatabasePaths())
            result.AppendUnique(GPathName(folder));
    }
}

void CollectPresetFilesInFolder(const GPathName& folder, const GTable<GFileType*>& kinds,
                                GTable<GCVCPresetFile>& result)
{
    FolderWalk(folder, kinds, result).Run();
}

void GetRestricted(const GString& user, const GBuffer& key, bool& restricted)
{
    restricted = true;
    GTable<GString> ids;
    Settings().GetGroupIds(ids);
    bool including = false;
    for (const GString& id : ids)
    {
        if (!IsUserInGroup(user, id))
            continue;
        if (!IsPresetTypeRestrictedInGroup(key, id))
        {
            restricted = false;
            return;
        }
        including = true;
    }
    if (!including)
        restricted = false;
}

bool IsPresetTypeRestrictedInGroup(const GBuffer& key, const GString& groupId)
{
    const GCVTGroupInfo group = ReadGroup(groupId);
    for (const GBuffer& type : group.GetRestrictedPresetTypes())
        if (type == key)
            return true;
    return false;
}

bool GetRestrictedForFileType(const GString& user, int fileTypeCode)
{
    try
    {
        bool restricted = false;
        GetRestricted(user, GetFileTypeFolderName(fileTypeCode), restricted);
        return restricted;
    }
    catch (const GException& e)
    {
        LogException(e);
        return false;
    }
}

void LogException(const GException& exception)
{
    const std::string text = Utf8(exception.GetMessageText());
    std::lock_guard<std::recursive_mutex> lock(GDump::gDump.GetMutex());
    GDump::gDump << GDump::TimeStamp << " " << text << std::endl;
}
