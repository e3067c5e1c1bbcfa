// The two push objects share the difference, the reading of the attachments
// and the log lines of a push.

#include "server/clients/GCVTConnectionTracker.h"
#include "server/clients/GCVTGroupChangePushes.h"
#include "server/clients/GCVTPushDifference.h"
#include "server/clients/GCVTPushSender.h"
#include "server/clients/GCVTSynchronizeObject.h"
#include "server/clients/GCVTUpdateObject.h"

#include "foundation/files/GFileType.h"
#include "foundation/system/GDumpInserters.h"
#include "foundation/system/GDumpStream.h"
#include "foundation/text/GUTF8Encoding.h"
#include "server/presets/PresetCollection.h"
#include "server/sync/SyncFileTypes.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
void LogPush(const GCVTConnectionInfo& client, const GCVCUpdateData& update, int attachments)
{
    std::lock_guard<std::recursive_mutex> lock(GDump::gDump.GetMutex());
    GDump::gDump << GDump::TimeStamp << " Sending update" << std::endl;
    GDump::gDump << "\t Target: " << client.GetCallbackEndpoint() << std::endl;
    GDump::gDump << "\t Files affected: " << update.mFiles.GetCount() << std::endl;
    GDump::gDump << "\t Attachments: " << attachments << std::endl;
    GDump::gDump << "\t Restricted: " << (update.mRestricted ? "yes" : "no") << std::endl;
}

// The contents of the push; null (logged, the clients marked for
// reconnection) when a file cannot be read any more: the clients would
// otherwise never learn of the change.
GCVTPushSender::Contents ReadOrMark(GCVTConnectionTracker& tracker, const GCVTPush& push,
                                    const GTable<GCVTConnectionInfo>& clients)
{
    auto contents = std::make_shared<GTable<GBuffer>>();
    try
    {
        push.ReadAttachments(*contents);
        return contents;
    }
    catch (...)
    {
        // Whatever the failure, the push is off: logged and marked below.
    }
    GDump::gDump << GDump::TimeStamp << " Sending update of file type " << push.mUpdate.mFileType
                 << " failed: an attachment cannot be read" << std::endl;
    MarkForReconnection(tracker, clients);
    return nullptr;
}
} // namespace

GCVTSynchronizeObject::GCVTSynchronizeObject(const GCVCFileTypeSubscription& subscription,
                                             const GCVTConnectionInfo& client,
                                             const GTable<GCVCPresetFile>& presetFiles, bool restricted,
                                             GCVTConnectionTracker& tracker)
    : mSubscription(subscription), mClient(client), mPresetFiles(presetFiles), mRestricted(restricted),
      mTracker(tracker)
{
}

void GCVTSynchronizeObject::Run()
{
    GCVTPush push;
    ComputePush(mSubscription.mFiles, mPresetFiles, mSubscription.mFileType, mRestricted, push);
    GTable<GCVTConnectionInfo> clients;
    clients.Append(mClient);
    GCVTPushSender::Contents contents = ReadOrMark(mTracker, push, clients);
    // Sent even when empty: the client learns that it is up to date.
    if (contents)
        GCVTPushSender::Shared().Send(mClient, push.mUpdate, std::move(contents), &LogPush);
}

GCVTUpdateObject::GCVTUpdateObject(GCVTSettingsManager& settings, const GString& userName,
                                   int32_t fileTypeCode, GCVTConnectionTracker& tracker)
    : mSettings(settings), mUserName(userName), mFileTypeCode(fileTypeCode), mTracker(tracker)
{
}

void GCVTUpdateObject::Collect(GTable<GCVCPresetFile>& outFiles, bool& outRestricted) const
{
    outFiles.RemoveAll();
    GTable<GFileType*> kinds;
    if (GFileType* kind = GFileType::FindByID(mFileTypeCode))
        kinds.Append(kind);
    CollectUserPresetFiles(mSettings, mUserName, kinds, outFiles);
    GetRestricted(mSettings, mUserName, GetFileTypeFolderName(mFileTypeCode), outRestricted);
}

void GCVTUpdateObject::CollectBefore()
{
    Collect(mBefore, mRestrictedBefore);
}

void GCVTUpdateObject::CollectAfter()
{
    Collect(mAfter, mRestrictedAfter);
}

void GCVTUpdateObject::Run()
{
    GCVTPush push;
    ComputePush(mBefore, mAfter, mFileTypeCode, mRestrictedAfter, push);
    if (push.mUpdate.mFiles.IsEmpty() && mRestrictedBefore == mRestrictedAfter)
        return;
    // Every current connection of the user, whichever kinds it asked for.
    GTable<GCVTConnectionInfo> connections;
    mTracker.GetUserConnections(mUserName, connections);
    if (connections.IsEmpty())
        return;
    GCVTPushSender::Contents contents = ReadOrMark(mTracker, push, connections);
    if (!contents)
        return;
    for (const GCVTConnectionInfo& connection : connections)
        GCVTPushSender::Shared().Send(connection, push.mUpdate, contents, &LogPush);
}

namespace
{
std::string KeyText(const GString& text)
{
    const GBuffer bytes = text.GetBytes(GUTF8Encoding::GetInstance());
    return std::string(bytes.GetData() == nullptr ? "" : bytes.GetData(),
                       static_cast<size_t>(bytes.GetLength()));
}

// What decides which of the groups include the user, before and after, as
// one text: the lists that name him, or else the groups themselves.
std::string MembershipKey(const GCVTMembershipIndex& index, const GCVTGroupSnapshot& before,
                          const GCVTGroupSnapshot& after, const GString& user)
{
    std::string key;
    if (index.GetSignature(user, key))
        return "s" + key;
    key = "g";
    GTable<GString> ids;
    for (const GCVTGroupSnapshot* groups : {&before, &after})
    {
        GetUserGroupIds(*groups, user, ids);
        for (const GString& id : ids)
            key += KeyText(id) + "\n";
        key += "|";
    }
    return key;
}

struct Membership
{
    GTable<GString> mBefore;
    GTable<GString> mAfter;
};
} // namespace

GCVTGroupChangeObject::GCVTGroupChangeObject(GTable<GCVTSubscribedUser> users, GCVTGroupTable before,
                                             GCVTGroupTable after, GCVTConnectionTracker* tracker)
    : mUsers(std::move(users)), mBefore(std::move(before)), mAfter(std::move(after)), mTracker(tracker)
{
}

void GCVTGroupChangeObject::Collect(std::vector<UserChange>& outChanges) const
{
    outChanges.clear();
    // Indexed here, on the executor thread, not under the settings lock.
    const GCVTGroupSnapshot before(mBefore);
    const GCVTGroupSnapshot after(mAfter);
    const GCVTMembershipIndex index(mBefore, mAfter);
    std::map<std::string, std::shared_ptr<const Change>> changes;
    outChanges.reserve(static_cast<size_t>(mUsers.GetCount()));
    for (int position = 0; position < mUsers.GetCount(); ++position)
    {
        const GCVTSubscribedUser& user = mUsers[position];
        const std::string key = MembershipKey(index, before, after, user.mUserName);
        for (const int32_t code : user.mCodes)
        {
            const std::string changeKey = key + "#" + std::to_string(code);
            auto found = changes.find(changeKey);
            if (found == changes.end())
            {
                auto change = std::make_shared<Change>();
                try
                {
                    Membership membership;
                    GetUserGroupIds(before, user.mUserName, membership.mBefore);
                    GetUserGroupIds(after, user.mUserName, membership.mAfter);
                    GTable<GFileType*> kinds;
                    if (GFileType* kind = GFileType::FindByID(code))
                        kinds.Append(kind);
                    GTable<GCVCPresetFile> filesBefore;
                    GTable<GCVCPresetFile> filesAfter;
                    CollectGroupPresetFiles(mBefore, membership.mBefore, kinds, filesBefore);
                    CollectGroupPresetFiles(mAfter, membership.mAfter, kinds, filesAfter);
                    const GBuffer& folderName = GetFileTypeFolderName(code);
                    change->mRestrictedBefore =
                        IsRestrictedForGroups(mBefore, membership.mBefore, folderName);
                    change->mRestrictedAfter = IsRestrictedForGroups(mAfter, membership.mAfter, folderName);
                    ComputePush(filesBefore, filesAfter, code, change->mRestrictedAfter, change->mPush);
                }
                catch (...)
                {
                    GDump::LogCurrentException("GCVTGroupChangeObject::Collect");
                    change->mFailed = true;
                }
                found = changes.emplace(changeKey, std::move(change)).first;
            }
            outChanges.push_back(UserChange{position, found->second});
        }
    }
}

void GCVTGroupChangeObject::Run()
{
    std::vector<UserChange> changes;
    Collect(changes);
    GCVTConnectionTracker* tracker = mTracker;
    if (tracker == nullptr)
        return;
    // The table is copied once, not once per user.
    GTable<GCVTConnectionInfo> all;
    tracker->GetConnections(all);
    GHashTable<GString, GTable<GCVTConnectionInfo>> byUser;
    for (const GCVTConnectionInfo& connection : all)
    {
        if (!connection.IsActive())
            continue;
        if (!byUser.Contains(connection.mUserName))
            byUser.Set(connection.mUserName, GTable<GCVTConnectionInfo>());
        byUser.FindValue(connection.mUserName)->Append(connection);
    }
    // Each change's files are read once, for all the users who share it.
    std::map<const Change*, GCVTPushSender::Contents> read;
    for (const UserChange& userChange : changes)
    {
        const Change& change = *userChange.mChange;
        if (change.IsEmpty() && !change.mFailed)
            continue;
        // Every current connection of the user, whichever kinds it asked for.
        const GTable<GCVTConnectionInfo>* found = byUser.FindValue(mUsers[userChange.mUser].mUserName);
        if (found == nullptr)
            continue;
        const GTable<GCVTConnectionInfo>& connections = *found;
        if (change.mFailed)
        {
            MarkForReconnection(*tracker, connections);
            continue;
        }
        auto contents = read.find(&change);
        if (contents == read.end())
            contents = read.emplace(&change, ReadOrMark(*tracker, change.mPush, connections)).first;
        else if (!contents->second)
            MarkForReconnection(*tracker, connections);
        if (!contents->second)
            continue;
        for (const GCVTConnectionInfo& connection : connections)
            GCVTPushSender::Shared().Send(connection, change.mPush.mUpdate, contents->second, &LogPush);
    }
}
