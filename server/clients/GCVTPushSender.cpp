#include "server/clients/GCVTPushSender.h"

#include "foundation/system/GDumpInserters.h"
#include "foundation/system/GDumpStream.h"
#include "server/clients/GCVTConnectionTracker.h"
#include "server/core/GThreadPoolSupport.h"

namespace
{

bool IsSameConnection(const GCVTConnectionInfo& a, const GCVTConnectionInfo& b)
{
    return a.IsClient(GCVTClientKey{b.mUserName, b.mURL, b.mPort, b.mPeerAddress});
}

int FindPath(const GCVCUpdateData& update, const GPathName& path)
{
    for (int i = 0; i < update.mFiles.GetCount(); ++i)
        if (update.mFiles[i].mPath == path)
            return i;
    return -1;
}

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

GCVTPushSender::Connection& GCVTPushSender::ConnectionLocked(const GCVTConnectionInfo& client)
{
    for (Connection& connection : mConnections)
        if (IsSameConnection(connection.mClient, client))
            return connection;
    mConnections.emplace_back();
    mConnections.back().mClient = client;
    return mConnections.back();
}

bool GCVTPushSender::Send(const GCVTConnectionInfo& client, const GCVCUpdateData& update, Contents contents,
                          LogBlock log)
{
    if (!contents)
        contents = std::make_shared<const GTable<GBuffer>>();
    const char* refusal = nullptr;
    {
        std::unique_lock<std::mutex> lock(mMutex);
        if (mClosed)
        {
            refusal = "the server stops";
        }
        else
        {
            Connection& connection = ConnectionLocked(client);
            Pending* same = nullptr;
            for (Pending& pending : connection.mPending)
                if (pending.mUpdate.mFileType == update.mFileType)
                    same = &pending;
            if (same != nullptr)
            {
                // The newest content wins; the files only the waiting push
                // names still go.
                auto merged = std::make_shared<GTable<GBuffer>>(*same->mContents);
                Fold(same->mUpdate, *merged, update, *contents);
                same->mContents = std::move(merged);
                same->mLog = std::move(log);
            }
            else if (mQueued >= kGreatestQueued)
            {
                refusal = "the queue is full";
                if (connection.mPending.empty() && !connection.mInFlight)
                    mConnections.remove_if([&connection](const Connection& c) { return &c == &connection; });
            }
            else
            {
                connection.mPending.push_back(Pending{update, std::move(contents), std::move(log)});
                ++mQueued;
                if (!connection.mInFlight && connection.mPending.size() == 1)
                {
                    mReady.push_back(&connection);
                    StartThreadIfNeededLocked(lock);
                }
            }
        }
    }
    if (refusal == nullptr)
        return true;
    Drop(client, update.mFileType, refusal);
    return false;
}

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

void GCVTPushSender::StartThreadIfNeededLocked(std::unique_lock<std::mutex>& lock)
{
    if (static_cast<int>(mReady.size()) <= mIdleThreads || mThreads >= kGreatestThreads)
    {
        mWork.notify_one();
        return;
    }
    ++mThreads;
    lock.unlock();
    const bool started = GThreadPoolSupport::StartDetachedThread([this] { RunThread(); });
    lock.lock();
    if (!started)
    {
        // The push waits for the next thread that starts.
        --mThreads;
        mChanged.notify_all();
    }
}

void GCVTPushSender::RunThread()
{
    std::unique_lock<std::mutex> lock(mMutex);
    for (;;)
    {
        bool idleTooLong = false;
        while (mReady.empty() && !mClosed && !idleTooLong)
        {
            ++mIdleThreads;
            idleTooLong = mWork.wait_for(lock, kIdleEnd) == std::cv_status::timeout;
            --mIdleThreads;
        }
        if (mReady.empty())
            break;
        Connection* connection = mReady.front();
        mReady.pop_front();
        Pending pending = std::move(connection->mPending.front());
        connection->mPending.pop_front();
        --mQueued;
        connection->mInFlight = true;
        ++mInFlight;
        const GCVTConnectionInfo client = connection->mClient;
        GCVTConnectionTracker* tracker = mTracker.load();
        const Call call =
            mCall ? mCall
                  : Call([tracker](const GCVTConnectionInfo& to, const GCVCUpdateData& sent,
                                   const GTable<GBuffer>& attachments, int32_t code)
                         { return tracker != nullptr && tracker->SendUpdate(to, sent, attachments, code); });
        lock.unlock();
        try
        {
            if (pending.mLog)
                pending.mLog(client, pending.mUpdate, pending.mContents->GetCount());
            // A refused push marks the client for reconnection in the call.
            call(client, pending.mUpdate, *pending.mContents, pending.mUpdate.mFileType);
        }
        catch (...)
        {
            GDump::gDump << GDump::TimeStamp << " GCVTPushSender - push to " << client.GetCallbackEndpoint()
                         << " failed" << std::endl;
        }
        pending = Pending{};
        lock.lock();
        connection->mInFlight = false;
        --mInFlight;
        if (!connection->mPending.empty())
            mReady.push_back(connection);
        else
            mConnections.remove_if([connection](const Connection& c) { return &c == connection; });
        mChanged.notify_all();
    }
    // The last touch of the sender's state.
    --mThreads;
    mChanged.notify_all();
}

void GCVTPushSender::Open(GCVTConnectionTracker* tracker)
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (tracker != nullptr)
        mTracker.store(tracker);
    mClosed = false;
}

int GCVTPushSender::Close(std::chrono::milliseconds bound)
{
    std::unique_lock<std::mutex> lock(mMutex);
    mClosed = true;
    mReady.clear();
    for (auto it = mConnections.begin(); it != mConnections.end();)
    {
        mQueued -= static_cast<int>(it->mPending.size());
        it->mPending.clear();
        it = it->mInFlight ? std::next(it) : mConnections.erase(it);
    }
    mWork.notify_all();
    mChanged.wait_for(lock, bound, [this] { return mThreads == 0; });
    // The tracker goes next; a call still running keeps using it while the
    // process ends.
    if (mThreads == 0)
        mTracker.store(nullptr);
    return mThreads;
}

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

void GCVTPushSender::SetCall(Call call)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mCall = std::move(call);
}

void MarkForReconnection(GCVTConnectionTracker& tracker, const GTable<GCVTConnectionInfo>& clients)
{
    for (const GCVTConnectionInfo& client : clients)
    {
        GDump::gDump << GDump::TimeStamp << " " << client.GetCallbackEndpoint()
                     << " missed an update, marked for reconnection" << std::endl;
        tracker.MarkUpdateFailed(client);
    }
}
