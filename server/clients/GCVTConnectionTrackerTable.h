#pragma once

// The connection tracker's entries in table order, indexed so that each
// call costs the same whatever the number of clients: registrations by
// callback key, by user and by peer address, activity records by user. It
// keeps the bounds: activity records have their own, registrations one per
// peer address and one in all; a full bound drops a disconnected or failed
// entry first, else the one heard of least recently, and logs it. Not
// locked: the tracker holds its mutex around every call.

#include "server/clients/GCVTConnectionInfo.h"

#include <cstdint>
#include <iterator>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct GCVTSubscribedUser;

class GCVTConnectionTrackerTable
{
public:
    // Activity records held in all; the oldest goes first.
    static constexpr int kGreatestActivityRecords = 10000;
    // Registrations one peer address may hold.
    static constexpr int kGreatestEntriesPerPeer = 4096;
    // Registrations held in all.
    static constexpr int kGreatestRegistrations = 100000;

    struct Entry;
    using Entries = std::list<Entry>;
    using Queue = std::list<Entry*>;

    struct Entry
    {
        // Read through Info(), changed through ChangeInfo(): a record
        // handed out by ShareInfo stays as it was, so the pushes of a change
        // to many clients share the records rather than copy them.
        const GCVTConnectionInfo& Info() const { return *mInfo; }
        GCVTConnectionInfo& ChangeInfo();
        std::shared_ptr<const GCVTConnectionInfo> ShareInfo() const { return mInfo; }

        std::shared_ptr<GCVTConnectionInfo> mInfo; // never null once appended
        bool mUpdateFailed = false;

        // The table's own bookkeeping.
        bool mActivity = false;
        bool mGone = false; // disconnected or failed: dropped before live ones
        bool mActive = false;
        // A registration's user's registrations (in mByUser), reached
        // without hashing his name.
        const std::vector<Entry*>* mUserEntries = nullptr;
        Entries::iterator mSelf;
        Queue::iterator mInPeer; // an activity record's place in the age queue
        Queue::iterator mInAll;
        Queue::iterator mInActive;
    };

    GCVTConnectionTrackerTable() = default;
    GCVTConnectionTrackerTable(const GCVTConnectionTrackerTable&) = delete;
    GCVTConnectionTrackerTable& operator=(const GCVTConnectionTrackerTable&) = delete;

    // The first registration of the client from its peer address.
    Entry* Find(const GCVTClientKey& client);
    // The first registration under the name, from any address.
    Entry* FindCallback(const GString& userName, const GBuffer& url, int32_t port);

    // Replaces the client's registration and appends the new one.
    void PutRegistration(const GCVTConnectionInfo& info);
    // Replaces the user's activity record and appends the new one.
    void PutActivity(const GCVTConnectionInfo& info);
    // After a registration's flags, subscriptions or last-seen time changed.
    void Refresh(Entry& entry, bool seen);

    // Visits from the last entry to the first; the visitor says whether the
    // entry goes.
    template <class TVisitor> void RemoveFromLast(TVisitor&& shouldRemove)
    {
        for (auto next = mEntries.end(); next != mEntries.begin();)
        {
            const auto current = std::prev(next);
            if (shouldRemove(static_cast<const Entry&>(*current)))
                Erase(*current);
            else
                next = current;
        }
    }

    const Entries& GetEntries() const { return mEntries; }
    void GetUserConnections(const GString& userName, GTable<GCVTConnectionInfo>& outConnections) const;
    void GetSubscribedUsers(GTable<GCVTSubscribedUser>& outUsers) const;
    // The active registrations grouped by user, the users in the table
    // order of their first one, as GetSubscribedUsers lists them: the
    // connections of user i run from outStarts[i] to outStarts[i + 1].
    void GetActiveConnectionsByUser(std::vector<std::shared_ptr<const GCVTConnectionInfo>>& outConnections,
                                    std::vector<int>& outStarts) const;
    bool HasActive() const { return !mActive.empty(); }

private:
    // Each user with an active registration once, in the table order of
    // his first one, with his active registrations in table order. A
    // user's registrations in mByUser are in table order too, so his first
    // active one there tells whether an entry is it, without a search by
    // his name.
    template <class TVisitor> void VisitActiveUsers(TVisitor&& visit) const
    {
        std::vector<const Entry*> active;
        for (const Entry& entry : mEntries)
        {
            if (!entry.mActive)
                continue;
            const std::vector<Entry*>& userEntries = *entry.mUserEntries;
            auto first = userEntries.begin();
            while (!(*first)->mActive)
                ++first;
            if (*first != &entry)
                continue;
            active.clear();
            for (; first != userEntries.end(); ++first)
                if ((*first)->mActive)
                    active.push_back(*first);
            visit(active);
        }
    }

    struct CallbackKey
    {
        GString mUserName;
        GBuffer mURL;
        int32_t mPort;
        bool operator==(const CallbackKey& other) const
        {
            return mPort == other.mPort && mURL == other.mURL && mUserName == other.mUserName;
        }
    };
    struct CallbackKeyHash
    {
        size_t operator()(const CallbackKey& key) const;
    };
    struct TextHash
    {
        size_t operator()(const GString& text) const { return text.Hash(); }
    };
    struct BytesHash
    {
        size_t operator()(const GBuffer& bytes) const { return bytes.Hash(); }
    };
    // Gone entries in the order they went, live ones least recently heard
    // of first.
    struct Queues
    {
        Queue mGone;
        Queue mLive;
        size_t Count() const { return mGone.size() + mLive.size(); }
        Entry* Oldest() const { return mGone.empty() ? mLive.front() : mGone.front(); }
    };

    static CallbackKey KeyOf(const GCVTConnectionInfo& info)
    {
        return CallbackKey{info.mUserName, info.mURL, info.mPort};
    }
    Entry& Append(const GCVTConnectionInfo& info, bool activity);
    void Erase(Entry& entry);
    void Evict(Entry& entry, const std::string& held);
    void Place(Entry& entry, Queues& peer);

    Entries mEntries;
    std::unordered_map<GString, Entry*, TextHash> mActivityByUser;
    Queue mActivityAge;
    std::unordered_map<CallbackKey, std::vector<Entry*>, CallbackKeyHash> mByCallback;
    std::unordered_map<GString, std::vector<Entry*>, TextHash> mByUser;
    std::unordered_map<GBuffer, Queues, BytesHash> mByPeer;
    Queues mAll;
    Queue mActive;
};
