/*
 * Keeps the tracker's entries in one list that owns them, with hash maps and queues that point
 * into it. PutRegistration and PutActivity erase the old entry, make room if a bound is reached,
 * and append the new one. Append enters an entry in its indexes and Erase takes it out of the same
 * ones, so the two must change together. Refresh moves a registration between queues after its
 * state changed. Activity records live only in their user map and age queue, apart from the
 * registration indexes.
 */
#include "server/clients/GCVTConnectionTrackerTable.h"

#include "foundation/system/GDumpInserters.h"
#include "foundation/system/GDumpStream.h"
#include "server/clients/GCVTConnectionTracker.h"
#include "server/net/PeerLogText.h"

#include <algorithm>
#include <atomic>

namespace
{
using Entry = GCVTConnectionTrackerTable::Entry;

// The entry must be present, since erasing at end() is undefined. The order of the rest is kept,
// which FindCallback and VisitActiveUsers rely on.
void RemoveFrom(std::vector<Entry*>& entries, const Entry* entry)
{
    entries.erase(std::find(entries.begin(), entries.end(), entry));
}
} // namespace

// Call it under the tracker's mutex: new shares are made there, so a count of 1 cannot rise during
// the check. A reference taken from Info() earlier may still show the old record afterwards.
// Changed flags or subscriptions need a Refresh, and the name, URL, port and peer address must
// stay, as Erase looks the entry up by them.
GCVTConnectionInfo& GCVTConnectionTrackerTable::Entry::ChangeInfo()
{
    // A record handed out is copied first. One held here alone is changed
    // in place; the fence orders its last holder's reads, which ended with
    // the release of its share, before these writes.
    if (mInfo.use_count() > 1)
        mInfo = std::make_shared<GCVTConnectionInfo>(*mInfo);
    else
        std::atomic_thread_fence(std::memory_order_acquire);
    return *mInfo;
}

// Name and URL hashes of 2 and 3 with port 80 give (2 * 31 + 3) * 31 + 80 = 2095. The cast keeps a
// negative port from being sign-extended.
size_t GCVTConnectionTrackerTable::CallbackKeyHash::operator()(const CallbackKey& key) const
{
    size_t hash = key.mUserName.Hash();
    hash = hash * 31 + key.mURL.Hash();
    return hash * 31 + static_cast<uint32_t>(key.mPort);
}

GCVTConnectionTrackerTable::Entry* GCVTConnectionTrackerTable::Find(const GCVTClientKey& client)
{
    const auto found = mByCallback.find(CallbackKey{client.mUserName, client.mURL, client.mPort});
    if (found == mByCallback.end())
        return nullptr;
    for (Entry* entry : found->second)
        if (entry->Info().mPeerAddress == client.mPeerAddress)
            return entry;
    return nullptr;
}

GCVTConnectionTrackerTable::Entry* GCVTConnectionTrackerTable::FindCallback(const GString& userName,
                                                                            const GBuffer& url, int32_t port)
{
    const auto found = mByCallback.find(CallbackKey{userName, url, port});
    // The vector has a front because Erase removes a key along with its last entry. Registering
    // again moves a client to the back, so the front is the one whose registration is oldest.
    return found == mByCallback.end() ? nullptr : found->second.front();
}

void GCVTConnectionTrackerTable::PutRegistration(const GCVTConnectionInfo& info)
{
    // The client's own entry goes first, so registering again at a full address drops from 4096 to
    // 4095 and evicts nobody. The info must not belong to an entry of this table, as it is read
    // again after the erase.
    if (Entry* old = Find(GCVTClientKey{info.mUserName, info.mURL, info.mPort, info.mPeerAddress}))
        Erase(*old);
    const auto peer = mByPeer.find(info.mPeerAddress);
    if (peer != mByPeer.end() && peer->second.Count() >= kGreatestEntriesPerPeer)
        Evict(*peer->second.Oldest(), std::to_string(kGreatestEntriesPerPeer) + " entries held for " +
                                          PeerLogText(info.mPeerAddress));
    if (mAll.Count() >= kGreatestRegistrations)
        Evict(*mAll.Oldest(), std::to_string(kGreatestRegistrations) + " entries held");
    Append(info, false);
}

void GCVTConnectionTrackerTable::PutActivity(const GCVTConnectionInfo& info)
{
    const auto old = mActivityByUser.find(info.mUserName);
    if (old != mActivityByUser.end())
        Erase(*old->second);
    // The front is the oldest record, because each renewal erases the user's record and appends it
    // at the back.
    if (mActivityAge.size() >= kGreatestActivityRecords)
        Evict(*mActivityAge.front(), std::to_string(kGreatestActivityRecords) + " activity records held");
    Append(info, true);
}

void GCVTConnectionTrackerTable::Refresh(Entry& entry, bool seen)
{
    if (entry.mActivity)
        return;
    const bool gone = entry.Info().mDisconnected || entry.mUpdateFailed;
    // A live entry just heard of moves to the back of its live queues, and a change of state moves
    // it to the other pair. An entry that stays gone keeps its place even when seen, so gone
    // entries remain in the order they went.
    if (gone != entry.mGone || (seen && !gone))
    {
        Queues& peer = mByPeer[entry.Info().mPeerAddress];
        Queue& peerFrom = entry.mGone ? peer.mGone : peer.mLive;
        Queue& allFrom = entry.mGone ? mAll.mGone : mAll.mLive;
        Queue& peerTo = gone ? peer.mGone : peer.mLive;
        Queue& allTo = gone ? mAll.mGone : mAll.mLive;
        // Splicing relinks the node, so mInPeer and mInAll stay valid. The source queues were
        // chosen by the old mGone, which is why it is updated only afterwards.
        peerTo.splice(peerTo.end(), peerFrom, entry.mInPeer);
        allTo.splice(allTo.end(), allFrom, entry.mInAll);
        entry.mGone = gone;
    }
    const bool active = entry.Info().IsActive();
    if (active == entry.mActive)
        return;
    // mActive follows the order in which entries became active, not table order, so it serves for
    // counting while VisitActiveUsers walks mEntries. mInActive may be used only while the flag is
    // set.
    if (active)
        entry.mInActive = mActive.insert(mActive.end(), &entry);
    else
        mActive.erase(entry.mInActive);
    entry.mActive = active;
}

void GCVTConnectionTrackerTable::GetUserConnections(const GString& userName,
                                                    GTable<GCVTConnectionInfo>& outConnections) const
{
    const auto found = mByUser.find(userName);
    if (found == mByUser.end())
        return;
    for (const Entry* entry : found->second)
        if (entry->mActive)
            outConnections.Append(entry->Info());
}

void GCVTConnectionTrackerTable::GetSubscribedUsers(GTable<GCVTSubscribedUser>& outUsers) const
{
    // The number of active entries is an upper bound for the number of users, as each user listed
    // has at least one.
    outUsers.SetCapacity(outUsers.GetCount() + static_cast<int>(mActive.size()));
    VisitActiveUsers(
        [&outUsers](const std::vector<const Entry*>& entries)
        {
            GTable<int32_t>& codes =
                outUsers.Append(GCVTSubscribedUser{entries[0]->Info().mUserName, {}})->mCodes;
            for (const Entry* entry : entries)
                for (const int32_t code : entry->Info().mSubscriptions)
                    codes.AppendUnique(code);
        });
}

void GCVTConnectionTrackerTable::GetActiveConnectionsByUser(
    std::vector<std::shared_ptr<const GCVTConnectionInfo>>& outConnections, std::vector<int>& outStarts) const
{
    outConnections.reserve(outConnections.size() + mActive.size());
    VisitActiveUsers(
        [&](const std::vector<const Entry*>& entries)
        {
            outStarts.push_back(static_cast<int>(outConnections.size()));
            for (const Entry* entry : entries)
                outConnections.push_back(entry->ShareInfo());
        });
    // The closing end mark: starting from empty outputs, users with 2 and 1 connections give 0, 2,
    // 3, and no active user gives just 0.
    outStarts.push_back(static_cast<int>(outConnections.size()));
}

GCVTConnectionTrackerTable::Entry& GCVTConnectionTrackerTable::Append(const GCVTConnectionInfo& info,
                                                                      bool activity)
{
    Entry& entry = mEntries.emplace_back();
    entry.mInfo = std::make_shared<GCVTConnectionInfo>(info);
    entry.mActivity = activity;
    entry.mSelf = std::prev(mEntries.end());
    if (activity)
    {
        mActivityByUser[info.mUserName] = &entry;
        entry.mInPeer = mActivityAge.insert(mActivityAge.end(), &entry);
        return entry;
    }
    mByCallback[KeyOf(info)].push_back(&entry);
    std::vector<Entry*>& userEntries = mByUser[info.mUserName];
    userEntries.push_back(&entry);
    // References to unordered_map values survive a rehash, so this pointer holds until the user's
    // last registration is erased.
    entry.mUserEntries = &userEntries;
    // mGone must be set before Place, which picks the queues by it. Refresh then only has to add
    // an active entry to mActive.
    entry.mGone = info.mDisconnected || entry.mUpdateFailed;
    Place(entry, mByPeer[info.mPeerAddress]);
    entry.mActive = false;
    Refresh(entry, false);
    return entry;
}

void GCVTConnectionTrackerTable::Place(Entry& entry, Queues& peer)
{
    Queue& peerTo = entry.mGone ? peer.mGone : peer.mLive;
    Queue& allTo = entry.mGone ? mAll.mGone : mAll.mLive;
    entry.mInPeer = peerTo.insert(peerTo.end(), &entry);
    entry.mInAll = allTo.insert(allTo.end(), &entry);
}

void GCVTConnectionTrackerTable::Erase(Entry& entry)
{
    if (entry.mActivity)
    {
        // An activity record keeps its age queue place in mInPeer; mInAll and mInActive were not
        // set for it.
        mActivityByUser.erase(entry.Info().mUserName);
        mActivityAge.erase(entry.mInPeer);
        mEntries.erase(entry.mSelf);
        return;
    }
    const auto callback = mByCallback.find(KeyOf(entry.Info()));
    RemoveFrom(callback->second, &entry);
    if (callback->second.empty())
        mByCallback.erase(callback);
    const auto user = mByUser.find(entry.Info().mUserName);
    RemoveFrom(user->second, &entry);
    if (user->second.empty())
        mByUser.erase(user);
    const auto peer = mByPeer.find(entry.Info().mPeerAddress);
    (entry.mGone ? peer->second.mGone : peer->second.mLive).erase(entry.mInPeer);
    if (peer->second.Count() == 0)
        mByPeer.erase(peer);
    (entry.mGone ? mAll.mGone : mAll.mLive).erase(entry.mInAll);
    if (entry.mActive)
        mActive.erase(entry.mInActive);
    // Last, because this destroys the entry whose record and iterators the steps above read.
    mEntries.erase(entry.mSelf);
}

// The log's mutex is taken while the tracker's is held, so code holding the log's must not wait
// for the tracker's. The entry is logged before it is erased, and the reference is dead on return.
void GCVTConnectionTrackerTable::Evict(Entry& entry, const std::string& held)
{
    // One line, even among other threads' log pieces.
    std::lock_guard<std::recursive_mutex> line(GDump::gDump.GetMutex());
    GDump::gDump << GDump::TimeStamp << " GCVTConnectionTracker: " << held << ", dropping " << entry.Info()
                 << std::endl;
    Erase(entry);
}
