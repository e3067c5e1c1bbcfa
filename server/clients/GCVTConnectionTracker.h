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

#include <functional>
#include <mutex>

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
    // Entries one peer address may hold; the oldest goes first.
    static constexpr int kGreatestEntriesPerPeer = 256;
    // Entries held in all; past it the oldest entry that takes no pushes
    // goes first, or the oldest of all when every entry takes pushes.
    static constexpr int kGreatestEntries = 4096;
    // UTF-8 bytes of a stored text (user name, URL, client information); a
    // request with a longer one is refused and nothing of it is kept.
    static constexpr int kGreatestFieldBytes = 1024;
    // Seconds between two clean-ups.
    static constexpr double kCleanUpPeriodSeconds = 3600;
    static constexpr int32_t kSecondsPerHour = 3600;

    using Clock = std::function<GDateTime()>;

    GCVTConnectionTracker();
    ~GCVTConnectionTracker() override;
    GCVTConnectionTracker(const GCVTConnectionTracker&) = delete;
    GCVTConnectionTracker& operator=(const GCVTConnectionTracker&) = delete;

    // The slow tick posts a clean-up once an hour.
    void Receive(int32_t signalID, const GEmptyMessage& message) override;

    // Removes old entries, as the settings manager's preferences say.
    void CleanConnections();
    void CleanConnections(const GCVTPreferences& preferences);

    // Checks the version, pings the client back at the address the request
    // came from and records it, as disconnected when it was refused or
    // did not answer Pong. A client with an over-long text is refused
    // without a ping and not recorded.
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
    // failure marks the client for reconnection. True when the push went
    // through.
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
    void GetUserConnections(const GString& userName, GTable<GCVTConnectionInfo>& outConnections);
    bool HasConnectedClients();

    // The time source of the stamps and the clean-up; the system clock
    // unless a test sets another.
    void SetClock(Clock clock);
    GDateTime Now();

private:
    struct Entry
    {
        GCVTConnectionInfo mInfo;
        bool mUpdateFailed = false;
    };

    int FindLocked(const GCVTClientKey& client) const;
    Entry* FindEntryLocked(const GCVTClientKey& client);
    // Appends, first making room among the entries of the same peer and in
    // the whole table.
    void AppendLocked(Entry entry);
    // The entry to drop when the table is full.
    int OldestToDropLocked() const;

    std::recursive_mutex mMutex;
    GStopwatch mSinceCleanUp;
    GTable<Entry> mEntries;
    Clock mClock;
};
