/*
 * Sends pushes to clients on a bounded number of detached threads, started on demand and ended
 * after idling. Under mMutex, Send and SendAll accept pushes; a batch that fits waits in mIncoming
 * and is later sorted into one mConnections entry per client, where a push folds into a waiting
 * one of its file type. Entries with work and no call running are listed in mReady, from which
 * RunThread takes one push at a time and sends it unlocked. Refused pushes go to Drop, which marks
 * the client through the tracker given to Open. Close discards what waits and waits for the
 * threads.
 */
#include "server/clients/GCVTPushSender.h"

#include "foundation/system/GDumpInserters.h"
#include "foundation/system/GDumpStream.h"
#include "server/clients/GCVTConnectionTracker.h"
#include "server/clients/TextKeyHash.h"
#include "server/core/GThreadPoolSupport.h"

#include <algorithm>

// Hashes the record's fields, not the pointer, so separate records of one connection meet in one
// entry. SameClient has to compare whatever is hashed here, or equal clients could land in
// different places.
size_t GCVTPushSender::ClientHash::operator()(const Client& client) const
{
    size_t hash = TextKeyHash(client->mUserName);
    hash = hash * 31 + client->mURL.Hash();
    hash = hash * 31 + static_cast<uint32_t>(client->mPort);
    return hash * 31 + client->mPeerAddress.Hash();
}

bool GCVTPushSender::SameClient::operator()(const Client& a, const Client& b) const
{
    return a->mPort == b->mPort && a->mURL == b->mURL && a->mUserName == b->mUserName &&
           a->mPeerAddress == b->mPeerAddress;
}

namespace
{
int FindPath(const GCVCUpdateData& update, const GPathName& path)
{
    for (int i = 0; i < update.mFiles.GetCount(); ++i)
        if (update.mFiles[i].mPath == path)
            return i;
    return -1;
}

// Copies an entry and its attachment, renumbering the index for the new table: an entry with index
// 3, appended when contents holds one buffer, gets index 1. An index outside the source table,
// such as a deletion's -1, becomes -1.
void AppendEntry(GCVCUpdateData& update, GTable<GBuffer>& contents, const GCVCFileUpdateInfo& entry,
                 const GTable<GBuffer>& from)
{
    GCVCFileUpdateInfo copy = entry;
    if (entry.mAttachmentIndex >= 0 && entry.mAttachmentIndex < from.GetCount())
    {
        copy.mAttachmentIndex = contents.GetCount();
        contents.Append(from[entry.mAttachmentIndex]);
    }
    else
    {
        copy.mAttachmentIndex = -1;
    }
    update.mFiles.Append(copy);
}
} // namespace

GCVTPushSender& GCVTPushSender::Shared()
{
    // Never destroyed: a thread may still be leaving when the process ends.
    static GCVTPushSender* sender = new GCVTPushSender();
    return *sender;
}

// Both inputs are read until the end, so the result is built aside. If A (0) and B (1) wait and
// the later push deletes B and adds C (0), the result is A (0), B deleted (-1) and C (1), with the
// later push's restriction.
void GCVTPushSender::Fold(GCVCUpdateData& update, GTable<GBuffer>& contents, const GCVCUpdateData& later,
                          const GTable<GBuffer>& laterContents)
{
    GCVCUpdateData folded;
    folded.mFileType = later.mFileType;
    folded.mRestricted = later.mRestricted;
    GTable<GBuffer> foldedContents;
    for (const GCVCFileUpdateInfo& entry : update.mFiles)
        if (FindPath(later, entry.mPath) < 0)
            AppendEntry(folded, foldedContents, entry, contents);
    for (const GCVCFileUpdateInfo& entry : later.mFiles)
        AppendEntry(folded, foldedContents, entry, laterContents);
    update = std::move(folded);
    contents = std::move(foldedContents);
}

// Finds or creates the client's entry. mReady and RunThread keep pointers to entries, so adding
// one must not move the others.
GCVTPushSender::Connection& GCVTPushSender::ConnectionLocked(Client&& client)
{
    const auto [at, added] = mConnections.try_emplace(std::move(client));
    if (added)
        at->second.mClient = at->first;
    return at->second;
}

// The entry must have no call in flight and must not be listed in mReady, which would keep a
// dangling pointer.
void GCVTPushSender::RemoveLocked(Connection& connection)
{
    // The key outlives the entry it names.
    const Client client = connection.mClient;
    mConnections.erase(client);
}

// Accepts one push, or adds a refusal to outRefused and returns false. SortIncomingLocked passes
// null because its pushes were accepted earlier: neither closing nor the bound applies to them
// again.
bool GCVTPushSender::QueueLocked(Client&& client, Update&& update, Contents&& contents, LogBlock&& log,
                                 std::vector<Refusal>* outRefused)
{
    const int32_t code = update->mFileType;
    // A push without contents gets an empty table, so folding and sending can dereference it
    // unchecked.
    if (!contents)
        contents = std::make_shared<const GTable<GBuffer>>();
    if (outRefused != nullptr && mClosed)
    {
        outRefused->push_back(Refusal{std::move(client), code, "the server stops"});
        return false;
    }
    Connection& connection = ConnectionLocked(std::move(client));
    Pending* same = nullptr;
    // Folding keeps at most one waiting push per file type. A push already being sent has left
    // mPending, so it is not altered here.
    for (Pending& pending : connection.mPending)
        if (pending.mUpdate->mFileType == code)
            same = &pending;
    if (same != nullptr)
    {
        // The newest content wins; the files only the waiting push names
        // still go. The waiting push may be shared: folded into a copy.
        auto merged = std::make_shared<GCVCUpdateData>(*same->mUpdate);
        auto mergedContents = std::make_shared<GTable<GBuffer>>(*same->mContents);
        Fold(*merged, *mergedContents, *update, *contents);
        same->mUpdate = std::move(merged);
        same->mContents = std::move(mergedContents);
        same->mLog = std::move(log);
        // One push still waits where one did before, so neither mQueued nor mReady changes.
        return true;
    }
    if (outRefused != nullptr && mQueued >= kGreatestQueued)
    {
        // The client argument was moved into the lookup, so the refusal takes the entry's own
        // record.
        outRefused->push_back(Refusal{connection.mClient, code, "the queue is full"});
        // The lookup may have just created this entry. With no push waiting or in flight, no
        // thread would come to remove it.
        if (connection.mPending.empty() && !connection.mInFlight)
            RemoveLocked(connection);
        return false;
    }
    connection.mPending.push_back(Pending{std::move(update), std::move(contents), std::move(log)});
    ++mQueued;
    // Listed on its first waiting push, and not during a call, after which RunThread lists it
    // again. An entry is thus in mReady at most once, and calls to one client do not overlap.
    if (!connection.mInFlight && connection.mPending.size() == 1)
        mReady.push_back(&connection);
    return true;
}

// Moves pushes from the batches to their connections, oldest first. Without all it stops as soon
// as a connection is ready, which spreads the sorting of a large batch over the threads; pushes
// for busy connections do not stop it. Batches must not be empty, since the front one is read at
// mIncomingAt without a check.
void GCVTPushSender::SortIncomingLocked(bool all)
{
    while (mIncomingCount > 0 && (all || mReady.empty()))
    {
        std::vector<Outgoing>& batch = mIncoming.front();
        Outgoing& push = batch[mIncomingAt];
        ++mIncomingAt;
        --mIncomingCount;
        // Counted when it came; counted again if it waits on its own.
        --mQueued;
        QueueLocked(std::move(push.mClient), std::move(push.mUpdate), std::move(push.mContents),
                    std::move(push.mLog), nullptr);
        if (mIncomingAt == batch.size())
        {
            mIncoming.pop_front();
            mIncomingAt = 0;
        }
    }
}

bool GCVTPushSender::Send(const GCVTConnectionInfo& client, const GCVCUpdateData& update, Contents contents,
                          LogBlock log)
{
    // Copied into a shared record, because a thread reads the update after this call has returned.
    return Send(client, std::make_shared<const GCVCUpdateData>(update), std::move(contents), std::move(log));
}

// Returns true when the push was queued or folded, and false when it was refused or has no update.
bool GCVTPushSender::Send(const GCVTConnectionInfo& client, Update update, Contents contents, LogBlock log)
{
    if (!update)
        return false;
    Client shared = std::make_shared<const GCVTConnectionInfo>(client);
    std::vector<Refusal> refused;
    bool behindBatches = false;
    {
        std::unique_lock<std::mutex> lock(mMutex);
        behindBatches = mIncomingCount > 0;
        if (!behindBatches)
        {
            // A push that folds in or joins a busy connection leaves mReady as it was and needs no
            // thread.
            const size_t ready = mReady.size();
            if (QueueLocked(std::move(shared), std::move(update), std::move(contents), std::move(log),
                            &refused) &&
                mReady.size() > ready)
                StartThreadsIfNeededLocked(lock, 1);
        }
    }
    // Handled after the lock is released, because SendAll locks mMutex itself.
    if (behindBatches)
    {
        // Batches wait to be sorted: this one goes behind them, so that the
        // newest push still wins a fold.
        std::vector<Outgoing> pushes;
        pushes.push_back(Outgoing{std::move(shared), std::move(update), std::move(contents), std::move(log)});
        return SendAll(pushes) == 0;
    }
    // Drop locks mMutex too, so refusals are collected under the lock and dealt with here.
    for (const Refusal& refusal : refused)
        Drop(*refusal.mClient, refusal.mCode, refusal.mWhy);
    return refused.empty();
}

// Consumes the pushes, leaves the vector empty and returns how many were refused. Pushes without a
// client or update are removed first and not counted.
int GCVTPushSender::SendAll(std::vector<Outgoing>& pushes)
{
    pushes.erase(std::remove_if(pushes.begin(), pushes.end(),
                                [](const Outgoing& push) { return !push.mClient || !push.mUpdate; }),
                 pushes.end());
    std::vector<Refusal> refused;
    if (!pushes.empty())
    {
        const size_t count = pushes.size();
        std::unique_lock<std::mutex> lock(mMutex);
        // A batch is taken whole or push by push: with room for five more, a batch of five goes in
        // whole, while one of six takes the other branch.
        if (!mClosed && static_cast<size_t>(mQueued) + count <= static_cast<size_t>(kGreatestQueued))
        {
            // Taken whole; the sending threads sort them as they take work.
            mIncoming.push_back(std::move(pushes));
            mIncomingCount += count;
            mQueued += static_cast<int>(count);
            StartThreadsIfNeededLocked(lock, count);
        }
        else
        {
            // At the bound each push on its own, after those that came
            // before it: a push of a waiting kind still folds in, the others
            // are refused once the queue is full.
            SortIncomingLocked(true);
            // Read after the sorting, so that just the connections made ready by these pushes
            // count as new work.
            const size_t ready = mReady.size();
            for (Outgoing& push : pushes)
                QueueLocked(std::move(push.mClient), std::move(push.mUpdate), std::move(push.mContents),
                            std::move(push.mLog), &refused);
            if (mReady.size() > ready)
                StartThreadsIfNeededLocked(lock, mReady.size() - ready);
        }
    }
    pushes.clear();
    for (const Refusal& refusal : refused)
        Drop(*refusal.mClient, refusal.mCode, refusal.mWhy);
    return static_cast<int>(refused.size());
}

// Must be called without mMutex. The total is copied under the lock, so that logging and the
// tracker call run outside it.
void GCVTPushSender::Drop(const GCVTConnectionInfo& client, int32_t code, const char* why)
{
    int64_t dropped = 0;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        dropped = ++mDropped;
    }
    GDump::gDump << GDump::TimeStamp << " GCVTPushSender - push of file type " << code << " to "
                 << client.GetCallbackEndpoint() << " dropped, " << why << " (" << dropped << " dropped)"
                 << std::endl;
    // The client missed it: its next status check makes it sync afresh.
    if (GCVTConnectionTracker* tracker = mTracker.load())
        tracker->MarkUpdateFailed(client);
}

// Expects the lock held and returns with it held, but releases it while starting threads, so
// callers must not rely on state read before. With ten waiting, three idle and work of four, it
// wakes three and starts up to seven, as far as kGreatestThreads allows.
void GCVTPushSender::StartThreadsIfNeededLocked(std::unique_lock<std::mutex>& lock, size_t work)
{
    // Idle threads take the new work first; new threads within the bound
    // take what waits beyond the idle ones, this work or earlier work whose
    // idle thread has not woken yet.
    const size_t waiting = mReady.size() + mIncomingCount;
    const int idle = mIdleThreads;
    const int waking = static_cast<int>(std::min(work, static_cast<size_t>(idle)));
    const size_t beyondIdle = waiting > static_cast<size_t>(idle) ? waiting - static_cast<size_t>(idle) : 0;
    const int starting =
        static_cast<int>(std::min(beyondIdle, static_cast<size_t>(std::max(0, kGreatestThreads - mThreads))));
    if (waking > 0 && waking >= idle)
        mWork.notify_all();
    else
        for (int woken = 0; woken < waking; ++woken)
            mWork.notify_one();
    if (starting == 0)
        return;
    // Counted before the lock is released, so that another caller keeps to the bound and Close
    // waits for these threads as well.
    mThreads += starting;
    lock.unlock();
    int failed = 0;
    for (int thread = 0; thread < starting; ++thread)
        if (!GThreadPoolSupport::StartDetachedThread([this] { RunThread(); }))
            ++failed;
    lock.lock();
    if (failed > 0)
    {
        // The pushes wait for the next thread that starts.
        mThreads -= failed;
        mChanged.notify_all();
    }
}

// Each round takes one push from the front connection, sends it unlocked and then lists or removes
// the connection. The lock is held for everything except the send.
void GCVTPushSender::RunThread()
{
    std::unique_lock<std::mutex> lock(mMutex);
    for (;;)
    {
        bool idleTooLong = false;
        for (;;)
        {
            // Runs again after a timeout as well, so work that arrived just then is still taken
            // before the thread gives up.
            SortIncomingLocked(false);
            if (!mReady.empty() || mClosed || idleTooLong)
                break;
            ++mIdleThreads;
            idleTooLong = mWork.wait_for(lock, kIdleEnd) == std::cv_status::timeout;
            --mIdleThreads;
        }
        // Here the sender is closed or the thread idled too long, and no batch is left to sort.
        if (mReady.empty())
            break;
        Connection* connection = mReady.front();
        mReady.pop_front();
        Pending pending = std::move(connection->mPending.front());
        connection->mPending.pop_front();
        --mQueued;
        // Keeps the entry alive while the lock is released: neither Close nor a refusal erases an
        // entry in flight, so the pointer still holds after the call.
        connection->mInFlight = true;
        ++mInFlight;
        const Client shared = connection->mClient;
        const GCVTConnectionInfo& client = *shared;
        GCVTConnectionTracker* tracker = mTracker.load();
        // Copied under the lock, because SetCall may replace mCall while this push is being sent.
        const Call call =
            mCall ? mCall
                  : Call([tracker](const GCVTConnectionInfo& to, const GCVCUpdateData& sent,
                                   const GTable<GBuffer>& attachments, int32_t code)
                         { return tracker != nullptr && tracker->SendUpdate(to, sent, attachments, code); });
        lock.unlock();
        // Exceptions must not leave this block: the bookkeeping below has to run, or the
        // connection would stay in flight and its waiting pushes would not be sent.
        try
        {
            if (pending.mLog)
                pending.mLog(client, *pending.mUpdate, pending.mContents->GetCount());
            // A refused push marks the client for reconnection in the call.
            call(client, *pending.mUpdate, *pending.mContents, pending.mUpdate->mFileType);
        }
        catch (...)
        {
            GDump::gDump << GDump::TimeStamp << " GCVTPushSender - push to " << client.GetCallbackEndpoint()
                         << " failed" << std::endl;
        }
        // Releases the update and its attachments before locking again, so that freeing large
        // buffers does not hold up other threads.
        pending = Pending{};
        lock.lock();
        connection->mInFlight = false;
        --mInFlight;
        // Goes to the back, so that a client with several file types waiting takes turns with the
        // others. Close may have emptied mPending during the call; the entry is then removed here.
        if (!connection->mPending.empty())
            mReady.push_back(connection);
        else
            RemoveLocked(*connection);
        mChanged.notify_all();
    }
    // The last touch of the sender's state.
    --mThreads;
    mChanged.notify_all();
}

// Lifts the closed state. A null tracker leaves the one set earlier in place.
void GCVTPushSender::Open(GCVTConnectionTracker* tracker)
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (tracker != nullptr)
        mTracker.store(tracker);
    mClosed = false;
}

// Discards the waiting pushes without counting them as dropped, then waits up to bound for the
// threads. Returns how many still run, zero when all have ended.
int GCVTPushSender::Close(std::chrono::milliseconds bound)
{
    std::unique_lock<std::mutex> lock(mMutex);
    mClosed = true;
    // Cleared before the entries are erased, since it points to them.
    mReady.clear();
    // mQueued covers unsorted and sorted pushes alike: with three in batches and two on
    // connections, three go here and two in the loop, leaving zero.
    mQueued -= static_cast<int>(mIncomingCount);
    mIncoming.clear();
    mIncomingAt = 0;
    mIncomingCount = 0;
    for (auto it = mConnections.begin(); it != mConnections.end();)
    {
        Connection& connection = it->second;
        mQueued -= static_cast<int>(connection.mPending.size());
        connection.mPending.clear();
        // An entry in flight stays for its thread, which removes it after the call.
        it = connection.mInFlight ? std::next(it) : mConnections.erase(it);
    }
    mWork.notify_all();
    mChanged.wait_for(lock, bound, [this] { return mThreads == 0; });
    // The tracker goes next; a call still running keeps using it while the
    // process ends.
    if (mThreads == 0)
        mTracker.store(nullptr);
    return mThreads;
}

// Returns true once no push waits or is being sent, and false if bound passes first.
bool GCVTPushSender::WaitForIdle(std::chrono::milliseconds bound)
{
    std::unique_lock<std::mutex> lock(mMutex);
    return mChanged.wait_for(lock, bound, [this] { return mQueued == 0 && mInFlight == 0; });
}

int GCVTPushSender::GetThreadCount()
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mThreads;
}

int64_t GCVTPushSender::GetDroppedCount()
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mDropped;
}

// Applies from the next push a thread takes; an empty call brings back the tracker's SendUpdate.
void GCVTPushSender::SetCall(Call call)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mCall = std::move(call);
}

// For pushes that could not be collected or read and so do not reach the sender, whose Drop would
// otherwise do the marking.
void MarkForReconnection(GCVTConnectionTracker& tracker, const GTable<GCVTConnectionInfo>& clients)
{
    for (const GCVTConnectionInfo& client : clients)
    {
        GDump::gDump << GDump::TimeStamp << " " << client.GetCallbackEndpoint()
                     << " missed an update, marked for reconnection" << std::endl;
        tracker.MarkUpdateFailed(client);
    }
}
