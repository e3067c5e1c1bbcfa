#pragma once

// The server's memory of its desktop clients: one entry per registered
// client, one activity record per user whose client only asks for files.
// From it the server picks whom to push changes to, answers a client's
// status check and lists recent connections. Entries of clients that went
// away, or that have not been heard of for the clean-up interval, are
// removed by the hourly clean-up. One tracker per process, owned by the
// tools layer; every operation may be called from any thread.

#include "foundation/core/GEmptyMessage.h"
#include "foundation/core/GReceiver.h"
#include "foundation/core/GStopwatch.h"
#include "server/clients/GCVTConnectionInfo.h"
#include "server/clients/GCVTConnectionTrackerTable.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

class GCVCActiveObject;
class GCVTIndexedGroups;
struct GCVCBoolResult;
struct GCVCClientInfo;
struct GCVCUpdateData;
struct GCVTPreferences;

namespace GCVCServiceSoap
{
class UpdateData;
}

// A user with the union of the codes his active clients subscribed to.
struct GCVTSubscribedUser
{
    GString mUserName;
    GTable<int32_t> mCodes;
};

// Throws GException when a text the tracker would keep is longer than
// GCVTConnectionTracker::kGreatestFieldBytes.
void CheckStoredTexts(const GString& userName, const GBuffer& url, const GString& additionalInfo);

// Only protocol version 1.2 is spoken.
bool IsSupportedClientVersion(int32_t major, int32_t minor);

// The client as named in a request that came from the peer address.
GCVTClientKey MakeClientKey(const GCVCClientInfo& client, const GBuffer& peerAddress);

// Fills the translated error with the error in the language; empty when the
// language has no text for it.
void TranslateError(GCVCBoolResult& result, const GString& language);

class GCVTConnectionTracker : private GReceiver<GEmptyMessage>
{
public:
    // Registrations one peer address may hold, and in all; past either a
    // disconnected or failed entry goes first, else the one heard of least
    // recently. Activity records (one per user) have a bound of their own,
    // so many users behind one address cannot push its clients out.
    static constexpr int kGreatestEntriesPerPeer = GCVTConnectionTrackerTable::kGreatestEntriesPerPeer;
    static constexpr int kGreatestRegistrations = GCVTConnectionTrackerTable::kGreatestRegistrations;
    static constexpr int kGreatestActivityRecords = GCVTConnectionTrackerTable::kGreatestActivityRecords;
    // Registration pings under way to one peer address; a registration past
    // it is answered false at once rather than hold a worker.
    static constexpr int kGreatestPingsPerPeer = 2;
    // UTF-8 bytes of a stored text (user name, URL, client information); a
    // request with a longer one is refused and nothing of it is kept.
    static constexpr int kGreatestFieldBytes = 1024;
    // Seconds between two clean-ups.
    static constexpr double kCleanUpPeriodSeconds = 3600;
    static constexpr int32_t kSecondsPerHour = 3600;

    using Clock = std::function<GDateTime()>;

    // What the tracker uses of the server, passed in by its owner.
    struct Sources
    {
        // Runs the object off the main thread and deletes it; the hourly
        // clean-up goes there.
        std::function<void(std::unique_ptr<GCVCActiveObject>)> mPost;
        // The stored preferences; false while there are none.
        std::function<bool(GCVTPreferences&)> mPreferences;
    };

    // Without sources the tracker cleans up only when told to, with the
    // default preferences.
    GCVTConnectionTracker();
    explicit GCVTConnectionTracker(Sources sources);
    ~GCVTConnectionTracker() override;
    GCVTConnectionTracker(const GCVTConnectionTracker&) = delete;
    GCVTConnectionTracker& operator=(const GCVTConnectionTracker&) = delete;

    // The slow tick posts a clean-up once an hour.
    void Receive(int32_t signalID, const GEmptyMessage& message) override;

    // Removes old entries, as the settings manager's preferences say.
    void CleanConnections();
    void CleanConnections(const GCVTPreferences& preferences);

    // Checks the version, pings the client back at the address the request
    // came from and records it, as disconnected when it was refused, did
    // not answer Pong or its address had its pings under way already. A
    // client with an over-long text is refused without a ping and not
    // recorded.
    GCVCBoolResult RegisterClient(const GCVCClientInfo& client, const GBuffer& peerAddress);
    // Stores the outcome of a registration in place of the caller's own
    // entry for that client (update-failed flag cleared), stamped now.
    // Throws GException for an over-long text.
    void RecordRegistration(GCVTConnectionInfo record);
    // Marks the caller's entry disconnected and drops its subscriptions.
    void UnregisterClient(const GCVTClientKey& client);
    // Adds the code once to the caller's entry.
    void AddSubscription(const GCVTClientKey& client, int32_t code);
    bool IsRegistered(const GCVTClientKey& client);
    // The status check: the entry's update-failed flag, true without entry.
    bool NeedsReconnect(const GCVTClientKey& client);
    // Set by a failed push to the entry the push went to.
    void MarkUpdateFailed(const GCVTConnectionInfo& connection);
    // Renews the user's activity record. Throws GException for an over-long
    // user name.
    void RecordUserActivity(const GString& userName, const GBuffer& peerAddress);

    // Pings the client at the address it registered from; true when it
    // answered Pong. Without a usable address or port no call is made.
    bool PingClient(const GCVTConnectionInfo& client);
    // Pushes one update, the attachments as MIME parts of the content type
    // of the file-type code, to the client at its registered address; a
    // failure marks the client for reconnection. A client recorded as
    // disconnected gets nothing. True when the push went through.
    bool SendUpdate(const GCVTConnectionInfo& client, const GCVCServiceSoap::UpdateData& update,
                    const GTable<GBuffer>& attachments, int32_t code);

    bool SendUpdate(const GCVTConnectionInfo& client, const GCVCUpdateData& update,
                    const GTable<GBuffer>& attachments, int32_t code);
    // To the first client registered under the name; nothing without one.
    bool SendUpdate(const GString& userName, const GBuffer& url, int32_t port, const GCVCUpdateData& update,
                    const GTable<GBuffer>& attachments, int32_t code);

    void GetConnections(GTable<GCVTConnectionInfo>& outConnections);
    // Each user with an active entry once, with the union of the codes.
    void GetSubscribedUsers(GTable<GCVTSubscribedUser>& outUsers);
    // The active entries grouped by user, the users in the order
    // GetSubscribedUsers lists them: the connections of user i run from
    // outStarts[i] to outStarts[i + 1].
    // The records are shared, not copied: they stay as they were when
    // handed out.
    void GetActiveConnectionsByUser(std::vector<std::shared_ptr<const GCVTConnectionInfo>>& outConnections,
                                    std::vector<int>& outStarts);
    void GetUserConnections(const GString& userName, GTable<GCVTConnectionInfo>& outConnections);
    bool HasConnectedClients();

    // The groups of the last group change with their membership index, kept
    // for a later change over the same user lists.
    std::shared_ptr<const GCVTIndexedGroups> GetGroupIndex();
    void SetGroupIndex(std::shared_ptr<const GCVTIndexedGroups> index);

    // The time source of the stamps and the clean-up; the system clock
    // unless a test sets another.
    void SetClock(Clock clock);
    GDateTime Now();

private:
    using Entry = GCVTConnectionTrackerTable::Entry;

    // A place among the pings under way to the peer address; false when
    // it has its share already.
    bool TakePingSlot(const GBuffer& peerAddress);
    void ReleasePingSlot(const GBuffer& peerAddress);
    // True when the tracker holds the client as disconnected.
    bool IsKnownDisconnected(const GCVTConnectionInfo& client);

    std::recursive_mutex mMutex;
    Sources mSources;
    GStopwatch mSinceCleanUp;
    GCVTConnectionTrackerTable mTable;
    Clock mClock;
    std::mutex mPingMutex;
    std::unordered_map<std::string, int> mPingsUnderWay;
    std::mutex mGroupIndexMutex;
    std::shared_ptr<const GCVTIndexedGroups> mGroupIndex;
};
