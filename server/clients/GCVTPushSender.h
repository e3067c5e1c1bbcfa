#pragma once

// Sends the pushes of the server to desktop clients, each connection on its
// own: at most one call is in flight per connection, so a client that takes
// a push and never answers delays only its own later pushes. While a call
// runs, the next push of the same kind for that connection waits; a newer one
// of that kind is folded into it, its files replacing the waiting ones of the
// same path. The pushes go out on a bounded set of threads that stay for a
// while when idle; what cannot be queued is logged and counted.
//
// One sender per process. The tools layer opens it at its start and closes it
// at its stop, after the calls to clients were cut.

#include "foundation/core/GBuffer.h"
#include "foundation/core/GTable.h"
#include "server/clients/GCVTConnectionInfo.h"
#include "server/clients/GCVTConnectionTrackerTable.h"
#include "server/sync/GCVCUpdateData.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

class GCVTConnectionTracker;

class GCVTPushSender
{
public:
    // Threads sending at once; more connections than this that all hang keep
    // the rest waiting.
    static constexpr int kGreatestThreads = 256;
    // Pushes waiting in all (one per connection and kind): as many as the
    // tracker holds registrations, so that one change can reach each of
    // them. Pushes of one change share its update and contents, so a
    // waiting push costs little more than its connection's entry.
    static constexpr int kGreatestQueued = GCVTConnectionTrackerTable::kGreatestRegistrations;
    // An idle thread ends after this long without work.
    static constexpr std::chrono::seconds kIdleEnd{30};

    // Shared by the pushes of one change to many connections.
    using Client = std::shared_ptr<const GCVTConnectionInfo>;
    using Update = std::shared_ptr<const GCVCUpdateData>;
    using Contents = std::shared_ptr<const GTable<GBuffer>>;
    // Writes the log block of one call right before it is made.
    using LogBlock =
        std::function<void(const GCVTConnectionInfo& client, const GCVCUpdateData& update, int attachments)>;
    // Makes the call; true when the client took the push. The tracker's
    // SendUpdate unless a test sets another.
    using Call = std::function<bool(const GCVTConnectionInfo& client, const GCVCUpdateData& update,
                                    const GTable<GBuffer>& attachments, int32_t code)>;

    static GCVTPushSender& Shared();

    // Queues one push; returns at once. False (logged and counted) when the
    // sender is closed or the queue is full.
    bool Send(const GCVTConnectionInfo& client, const GCVCUpdateData& update, Contents contents,
              LogBlock log);
    // The same without a copy of the update; false for a null one.
    bool Send(const GCVTConnectionInfo& client, Update update, Contents contents, LogBlock log);

    // One push of many handed over at once.
    struct Outgoing
    {
        Client mClient; // not null
        Update mUpdate; // not null
        Contents mContents;
        LogBlock mLog;
    };
    // Queues each push as Send does, with one lock and one wake for all of
    // them: while they fit in the queue they are taken as they are, and the
    // sending threads sort them to their connections as they take work. The
    // pushes are used up. The number refused (logged and counted).
    int SendAll(std::vector<Outgoing>& pushes);

    // Accepts pushes again after Close; the calls go through the tracker's
    // callback calls, which also marks the clients that miss a push.
    // Without a tracker, the one of the last open stays until a Close.
    void Open(GCVTConnectionTracker* tracker = nullptr);
    // Drops the waiting pushes and refuses new ones; waits within the bound
    // for the calls in flight and the threads to end. The number of threads
    // still there when the bound passed, 0 when all ended.
    int Close(std::chrono::milliseconds bound);

    // For tests: waits until nothing waits and nothing is in flight; false
    // when the bound passed first.
    bool WaitForIdle(std::chrono::milliseconds bound);
    int GetThreadCount();
    int64_t GetDroppedCount();
    void SetCall(Call call);

    // Folds a later update of the same kind into an earlier one: the later
    // entries replace the earlier ones of the same path, the restricted flag
    // is the later one, and the attachments follow the entries.
    static void Fold(GCVCUpdateData& update, GTable<GBuffer>& contents, const GCVCUpdateData& later,
                     const GTable<GBuffer>& laterContents);

private:
    struct Pending
    {
        Update mUpdate;
        Contents mContents;
        LogBlock mLog;
    };
    // By their client's record, compared by value, so that a push to many
    // connections costs the same for each.
    struct ClientHash
    {
        size_t operator()(const Client& client) const;
    };
    struct SameClient
    {
        bool operator()(const Client& a, const Client& b) const;
    };
    struct Connection
    {
        Client mClient;
        // The waiting pushes, one per kind, oldest kind first.
        std::list<Pending> mPending;
        bool mInFlight = false;
    };
    using Connections = std::unordered_map<Client, Connection, ClientHash, SameClient>;

    GCVTPushSender() = default;

    // A refused push: whom it was for, its kind and why.
    struct Refusal
    {
        Client mClient;
        int32_t mCode;
        const char* mWhy;
    };

    Connection& ConnectionLocked(Client&& client);
    void RemoveLocked(Connection& connection);
    // Queues or folds the push for the client; false (with the refusal)
    // when it does not fit. Without a place for refusals the push was
    // counted in the queue already and always fits.
    bool QueueLocked(Client&& client, Update&& update, Contents&& contents, LogBlock&& log,
                     std::vector<Refusal>* outRefused);
    // Sorts the pushes handed over in batches to their connections, in the
    // order they came, until a connection is ready (or all of them when
    // told).
    void SortIncomingLocked(bool all);
    // For work that came: wakes idle threads, or starts new ones within the
    // bound, one for each piece of work that may be ready.
    void StartThreadsIfNeededLocked(std::unique_lock<std::mutex>& lock, size_t work);
    void RunThread();
    void Drop(const GCVTConnectionInfo& client, int32_t code, const char* why);

    std::mutex mMutex;
    std::condition_variable mWork;
    std::condition_variable mChanged;
    Connections mConnections;
    // Connections with a waiting push and no call in flight, in turn order.
    std::deque<Connection*> mReady;
    // Batches handed over and not yet sorted to their connections, oldest
    // first; the first one sorted up to mIncomingAt. Counted in mQueued.
    std::deque<std::vector<Outgoing>> mIncoming;
    size_t mIncomingAt = 0;
    size_t mIncomingCount = 0;
    int mQueued = 0;
    int mInFlight = 0;
    int mThreads = 0;
    int mIdleThreads = 0;
    int64_t mDropped = 0;
    bool mClosed = false;
    Call mCall;
    // Set while open; kept by a Close whose threads outlast its bound.
    std::atomic<GCVTConnectionTracker*> mTracker{nullptr};
};

// Marks each client for reconnection, with a log line: it missed a push, and
// its next status check makes it sync afresh.
void MarkForReconnection(GCVTConnectionTracker& tracker, const GTable<GCVTConnectionInfo>& clients);
