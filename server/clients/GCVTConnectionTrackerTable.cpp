#include "server/clients/GCVTConnectionTrackerTable.h"

#include "foundation/system/GDumpInserters.h"
#include "foundation/system/GDumpStream.h"
#include "server/clients/GCVTConnectionTracker.h"
#include "server/net/PeerLogText.h"

#include <algorithm>

namespace
{
using Entry = GCVTConnectionTrackerTable::Entry;

void RemoveFrom(std::vector<Entry*>& entries, const Entry* entry)
{
    entries.erase(std::find(entries.begin(), entries.end(), entry));
}
} // namespace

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
        if (entry->mInfo.mPeerAddress == client.mPeerAddress)
            return entry;
    return nullptr;
}

GCVTConnectionTrackerTable::Entry* GCVTConnectionTrackerTable::FindCallback(const GString& userName,
                                                                            const GBuffer& url, int32_t port)
{
    const auto found = mByCallback.find(CallbackKey{userName, url, port});
    return found == mByCallback.end() ? nullptr : found->second.front();
}

void GCVTConnectionTrackerTable::PutRegistration(const GCVTConnectionInfo& info)
{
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
    if (mActivityAge.size() >= kGreatestActivityRecords)
        Evict(*mActivityAge.front(), std::to_string(kGreatestActivityRecords) + " activity records held");
    Append(info, true);
}

void GCVTConnectionTrackerTable::Refresh(Entry& entry, bool seen)
{
    if (entry.mActivity)
        return;
    const bool gone = entry.mInfo.mDisconnected || entry.mUpdateFailed;
    if (gone != entry.mGone || (seen && !gone))
    {
        Queues& peer = mByPeer[entry.mInfo.mPeerAddress];
        Queue& peerFrom = entry.mGone ? peer.mGone : peer.mLive;
        Queue& allFrom = entry.mGone ? mAll.mGone : mAll.mLive;
        Queue& peerTo = gone ? peer.mGone : peer.mLive;
        Queue& allTo = gone ? mAll.mGone : mAll.mLive;
        peerTo.splice(peerTo.end(), peerFrom, entry.mInPeer);
        allTo.splice(allTo.end(), allFrom, entry.mInAll);
        entry.mGone = gone;
    }
    const bool active = entry.mInfo.IsActive();
    if (active == entry.mActive)
        return;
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
            outConnections.Append(entry->mInfo);
}

void GCVTConnectionTrackerTable::GetSubscribedUsers(GTable<GCVTSubscribedUser>& outUsers) const
{
    // Users in the table order of their first active entry.
    std::vector<const Entry*> active(mActive.begin(), mActive.end());
    std::sort(active.begin(), active.end(),
              [](const Entry* left, const Entry* right) { return left->mSequence < right->mSequence; });
    std::unordered_map<GString, int, TextHash> slots;
    for (const Entry* entry : active)
    {
        const auto slot = slots.try_emplace(entry->mInfo.mUserName, outUsers.GetCount());
        if (slot.second)
            outUsers.Append(GCVTSubscribedUser{entry->mInfo.mUserName, {}});
        GTable<int32_t>& codes = outUsers[slot.first->second].mCodes;
        for (const int32_t code : entry->mInfo.mSubscriptions)
            codes.AppendUnique(code);
    }
}

GCVTConnectionTrackerTable::Entry& GCVTConnectionTrackerTable::Append(const GCVTConnectionInfo& info,
                                                                      bool activity)
{
    Entry& entry = mEntries.emplace_back();
    entry.mInfo = info;
    entry.mActivity = activity;
    entry.mSequence = mNextSequence++;
    entry.mSelf = std::prev(mEntries.end());
    if (activity)
    {
        mActivityByUser[info.mUserName] = &entry;
        entry.mInPeer = mActivityAge.insert(mActivityAge.end(), &entry);
        return entry;
    }
    mByCallback[KeyOf(info)].push_back(&entry);
    mByUser[info.mUserName].push_back(&entry);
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
        mActivityByUser.erase(entry.mInfo.mUserName);
        mActivityAge.erase(entry.mInPeer);
        mEntries.erase(entry.mSelf);
        return;
    }
    const auto callback = mByCallback.find(KeyOf(entry.mInfo));
    RemoveFrom(callback->second, &entry);
    if (callback->second.empty())
        mByCallback.erase(callback);
    const auto user = mByUser.find(entry.mInfo.mUserName);
    RemoveFrom(user->second, &entry);
    if (user->second.empty())
        mByUser.erase(user);
    const auto peer = mByPeer.find(entry.mInfo.mPeerAddress);
    (entry.mGone ? peer->second.mGone : peer->second.mLive).erase(entry.mInPeer);
    if (peer->second.Count() == 0)
        mByPeer.erase(peer);
    (entry.mGone ? mAll.mGone : mAll.mLive).erase(entry.mInAll);
    if (entry.mActive)
        mActive.erase(entry.mInActive);
    mEntries.erase(entry.mSelf);
}

void GCVTConnectionTrackerTable::Evict(Entry& entry, const std::string& held)
{
    // One line, even among other threads' log pieces.
    std::lock_guard<std::recursive_mutex> line(GDump::gDump.GetMutex());
    GDump::gDump << GDump::TimeStamp << " GCVTConnectionTracker: " << held << ", dropping " << entry.mInfo
                 << std::endl;
    Erase(entry);
}
