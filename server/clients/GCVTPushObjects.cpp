// The two push objects share the difference, the reading of the attachments
// and the log lines of a push.

#include "server/clients/GCVTConnectionTracker.h"
#include "server/clients/GCVTGroupChangePushes.h"
#include "server/clients/GCVTPushDifference.h"
#include "server/clients/GCVTPushSender.h"
#include "server/clients/GCVTSynchronizeObject.h"
#include "server/clients/GCVTUpdateObject.h"
#include "server/clients/TextKeyHash.h"

#include "foundation/files/GFileType.h"
#include "foundation/system/GDumpInserters.h"
#include "foundation/system/GDumpStream.h"
#include "foundation/text/GUTF8Encoding.h"
#include "server/presets/PresetCollection.h"
#include "server/sync/SyncFileTypes.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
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

// The contents of the push; null (logged) when a file cannot be read any
// more.
GCVTPushSender::Contents ReadContents(const GCVTPush& push)
{
    auto contents = std::make_shared<GTable<GBuffer>>();
    try
    {
        push.ReadAttachments(*contents);
        return contents;
    }
    catch (...)
    {
        // Whatever the failure, the push is off: logged below.
    }
    GDump::gDump << GDump::TimeStamp << " Sending update of file type " << push.mUpdate.mFileType
                 << " failed: an attachment cannot be read" << std::endl;
    return nullptr;
}

// As ReadContents; on a failure the clients are marked for reconnection:
// they would otherwise never learn of the change.
GCVTPushSender::Contents ReadOrMark(GCVTConnectionTracker& tracker, const GCVTPush& push,
                                    const GTable<GCVTConnectionInfo>& clients)
{
    GCVTPushSender::Contents contents = ReadContents(push);
    if (!contents)
        MarkForReconnection(tracker, clients);
    return contents;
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
void AppendKeyText(const GString& text, std::string& key)
{
    const GBuffer bytes = text.GetBytes(GUTF8Encoding::GetInstance());
    key.append(bytes.GetData() == nullptr ? "" : bytes.GetData(), static_cast<size_t>(bytes.GetLength()));
}

// What decides which of the groups include the user, before and after, as
// one text: the lists that name him, or else the groups themselves. The
// last byte tells the two forms apart.
void MembershipKey(const GCVTMembershipIndex& index, const GCVTGroupSnapshot& before,
                   const GCVTGroupSnapshot& after, const GString& user, GTable<GString>& ids,
                   std::string& outKey)
{
    if (index.GetSignature(user, outKey))
    {
        outKey.push_back('s');
        return;
    }
    outKey.clear();
    for (const GCVTGroupSnapshot* groups : {&before, &after})
    {
        GetUserGroupIds(*groups, user, ids);
        for (const GString& id : ids)
        {
            AppendKeyText(id, outKey);
            outKey.push_back('\n');
        }
        outKey.push_back('|');
    }
    outKey.push_back('g');
}

// The index for the groups: the tracker's, kept from the last change, when
// it fits; else a new one, kept for the next change.
std::shared_ptr<const GCVTIndexedGroups> IndexFor(GCVTConnectionTracker* tracker,
                                                  const GCVTGroupTable& before, const GCVTGroupTable& after)
{
    if (tracker != nullptr)
    {
        std::shared_ptr<const GCVTIndexedGroups> last = tracker->GetGroupIndex();
        if (last && last->Fits(before, after))
            return last;
    }
    auto indexed = std::make_shared<const GCVTIndexedGroups>(before, after);
    if (tracker != nullptr)
        tracker->SetGroupIndex(indexed);
    return indexed;
}

// The users who share one key: which groups include them, found for the
// first of them, and their change for each code.
struct Membership
{
    bool mKnown = false;
    GTable<GString> mBefore;
    GTable<GString> mAfter;
    std::vector<std::pair<int32_t, std::shared_ptr<const GCVTGroupChangeObject::Change>>> mChanges;
};

} // namespace

GCVTGroupChangeObject::GCVTGroupChangeObject(GTable<GCVTSubscribedUser> users, GCVTGroupTable before,
                                             GCVTGroupTable after, GCVTConnectionTracker* tracker)
    : mBefore(std::move(before)), mAfter(std::move(after)), mTracker(tracker)
{
    // A record for each user, as if he had one connection.
    mConnections.reserve(static_cast<size_t>(users.GetCount()));
    mStarts.reserve(static_cast<size_t>(users.GetCount()) + 1);
    for (GCVTSubscribedUser& user : users)
    {
        auto record = std::make_shared<GCVTConnectionInfo>();
        record->mUserName = std::move(user.mUserName);
        record->mSubscriptions = std::move(user.mCodes);
        mStarts.push_back(static_cast<int>(mConnections.size()));
        mConnections.push_back(std::move(record));
    }
    mStarts.push_back(static_cast<int>(mConnections.size()));
}

GCVTGroupChangeObject::GCVTGroupChangeObject(Connections connections, std::vector<int> starts,
                                             GCVTGroupTable before, GCVTGroupTable after,
                                             GCVTConnectionTracker* tracker)
    : mConnections(std::move(connections)), mStarts(std::move(starts)), mBefore(std::move(before)),
      mAfter(std::move(after)), mTracker(tracker)
{
    if (mStarts.empty())
        mStarts.push_back(0);
}

void GCVTGroupChangeObject::Collect(std::vector<UserChange>& outChanges) const
{
    outChanges.clear();
    // Indexed here, on the executor thread, not under the settings lock.
    const GCVTGroupSnapshot before(mBefore);
    const GCVTGroupSnapshot after(mAfter);
    const std::shared_ptr<const GCVTIndexedGroups> indexed = IndexFor(mTracker, mBefore, mAfter);
    const GCVTMembershipIndex& index = indexed->GetIndex();
    std::unordered_map<std::string, Membership> memberships;
    std::string key;
    GTable<GString> ids;
    std::vector<int32_t> codes;
    const int users = GetUserCount();
    outChanges.reserve(static_cast<size_t>(users));
    // The records and what they point to lie scattered: fetched a few
    // users ahead, so that the waits overlap.
    constexpr int kAhead = 8;
    for (int position = 0; position < users; ++position)
    {
        if (position + kAhead < users)
            __builtin_prefetch(&FirstOf(position + kAhead));
        if (position + kAhead / 2 < users)
        {
            const GCVTConnectionInfo& next = FirstOf(position + kAhead / 2);
            __builtin_prefetch(next.mUserName.GetBuffer().GetData());
            __builtin_prefetch(next.mSubscriptions.begin());
        }
        const GString& userName = FirstOf(position).mUserName;
        // The kinds his connections subscribed to, each once, in order.
        codes.clear();
        for (int at = mStarts[static_cast<size_t>(position)]; at < mStarts[static_cast<size_t>(position) + 1];
             ++at)
            for (const int32_t code : mConnections[static_cast<size_t>(at)]->mSubscriptions)
                if (std::find(codes.begin(), codes.end(), code) == codes.end())
                    codes.push_back(code);
        MembershipKey(index, before, after, userName, ids, key);
        Membership& membership = memberships[key];
        for (const int32_t code : codes)
        {
            auto found = std::find_if(membership.mChanges.begin(), membership.mChanges.end(),
                                      [code](const auto& known) { return known.first == code; });
            if (found == membership.mChanges.end())
            {
                auto change = std::make_shared<Change>();
                try
                {
                    if (!membership.mKnown)
                    {
                        GetUserGroupIds(before, userName, membership.mBefore);
                        GetUserGroupIds(after, userName, membership.mAfter);
                        membership.mKnown = true;
                    }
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
                membership.mChanges.emplace_back(code, std::move(change));
                found = std::prev(membership.mChanges.end());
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
    // Every user's current connections at once rather than asked for user
    // by user; the records are shared, not copied.
    std::vector<GCVTPushSender::Client> active;
    std::vector<int> starts;
    tracker->GetActiveConnectionsByUser(active, starts);
    const int users = GetUserCount();
    const int groups = static_cast<int>(starts.size()) - 1;
    // Which of those groups of connections is each user's, -1 for none.
    // Usually the users are still those the change began with, in the same
    // order, most with the very same first record: matched in step, one
    // comparison each; else by name.
    std::vector<int> groupOf(static_cast<size_t>(users), -1);
    bool inStep = users == groups;
    for (int position = 0; inStep && position < users; ++position)
    {
        const GCVTConnectionInfo& now = *active[static_cast<size_t>(starts[static_cast<size_t>(position)])];
        const GCVTConnectionInfo& then = FirstOf(position);
        inStep = &now == &then || now.mUserName == then.mUserName;
        groupOf[static_cast<size_t>(position)] = position;
    }
    if (!inStep)
    {
        std::unordered_map<const GString*, int, TextPointerHash, TextPointerEqual> byName;
        byName.reserve(static_cast<size_t>(groups));
        for (int group = 0; group < groups; ++group)
            byName.emplace(&active[static_cast<size_t>(starts[static_cast<size_t>(group)])]->mUserName,
                           group);
        for (int position = 0; position < users; ++position)
        {
            const auto found = byName.find(&FirstOf(position).mUserName);
            groupOf[static_cast<size_t>(position)] = found == byName.end() ? -1 : found->second;
        }
    }
    const auto connectionsOf = [&](int group)
    {
        GTable<GCVTConnectionInfo> connections;
        for (int at = starts[static_cast<size_t>(group)]; at < starts[static_cast<size_t>(group) + 1]; ++at)
            connections.Append(*active[static_cast<size_t>(at)]);
        return connections;
    };
    // Each change's files are read once and its update shared by all the
    // connections it goes to; the pushes go to the sender at once.
    std::unordered_map<const Change*, GCVTPushSender::Contents> read;
    std::vector<GCVTPushSender::Outgoing> pushes;
    pushes.reserve(active.size());
    for (size_t position = 0; position < changes.size(); ++position)
    {
        const UserChange& userChange = changes[position];
        const Change& change = *userChange.mChange;
        // Every current connection of the user, whichever kinds it asked
        // for.
        const int group = groupOf[static_cast<size_t>(userChange.mUser)];
        if ((change.IsEmpty() && !change.mFailed) || group < 0)
            continue;
        if (change.mFailed)
        {
            MarkForReconnection(*tracker, connectionsOf(group));
            continue;
        }
        auto contents = read.find(&change);
        if (contents == read.end())
            contents = read.emplace(&change, ReadContents(change.mPush)).first;
        if (!contents->second)
        {
            MarkForReconnection(*tracker, connectionsOf(group));
            continue;
        }
        const GCVTPushSender::Update update(userChange.mChange, &change.mPush.mUpdate);
        // In step each group is one user's, and his last change may hand
        // the records on rather than share them once more.
        const bool lastUse =
            inStep && (position + 1 == changes.size() || changes[position + 1].mUser != userChange.mUser);
        for (int at = starts[static_cast<size_t>(group)]; at < starts[static_cast<size_t>(group) + 1]; ++at)
        {
            GCVTPushSender::Client& record = active[static_cast<size_t>(at)];
            pushes.push_back(GCVTPushSender::Outgoing{lastUse ? std::move(record) : record, update,
                                                      contents->second, &LogPush});
        }
    }
    GCVTPushSender::Shared().SendAll(pushes);
}
