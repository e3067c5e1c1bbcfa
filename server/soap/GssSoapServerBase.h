#pragma once

// The part of the SOAP servers that does not depend on the service: binding
// the first free port of a list, the accept thread, the reading of requests
// and the worker pool.
//
// The accept thread never blocks and never hands a half-read request to a
// worker: it accepts every connection and reads its request (HTTP head, then
// the body by Content-Length or chunks) without blocking, and only a
// complete request enters the pool's queue, where a worker serves it from
// memory. Slow or idle peers therefore hold neither workers nor the stop;
// one that sends nothing for the idle time-out, or takes longer than the
// request time-out in all, is closed, and so is the one idle longest when
// too many are being read at once. Complete requests waiting for a worker
// are bounded by count and bytes; past either bound a request is answered
// 503 at once.

#include "foundation/core/GEmptyMessage.h"
#include "foundation/core/GRangeList.h"
#include "foundation/core/GReceiver.h"
#include "foundation/text/GString.h"
#include "server/core/GThreadPool.h"
#include "server/soap/GEvent.h"
#include "server/soap/GssRequestReader.h"
#include "server/soap/GssgsoapException.h"
#include "server/net/platform/PLinuxPeerCredentials.h"
#include "server/soap/platform/PLinuxSoapSockets.h"
#include "server/soap/platform/PLinuxWakeEvent.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

class GssSoapServerBase;

// Who owns the peer's socket, as the accept thread found it right after the
// accept, before anything was read.
struct GssPeerOwner
{
    bool mKnown = false;
    uid_t mUid = 0;
};

// One complete request waiting for, or served by, a worker. Deleting it
// closes the connection when the serving has not.
class GssgsoapWorker
{
public:
    GssgsoapWorker(GssSoapServerBase* server, int socket, GssRequestReader&& request, GssPeerOwner owner,
                   PLinuxPeerAddress address);
    ~GssgsoapWorker();
    GssgsoapWorker(const GssgsoapWorker&) = delete;
    GssgsoapWorker& operator=(const GssgsoapWorker&) = delete;

    void Run();
    // The request leaves the server's count of requests waiting for a
    // worker; the first call only.
    void StopWaiting();

    int GetSocket() const { return mSocket.Get(); }
    const std::string& GetRequest() { return mRequest.GetRequest(); }
    const GssRequestReader::Pieces& GetBodyPieces() { return mRequest.GetBodyPieces(); }
    const std::string& GetContentType() const { return mRequest.GetContentType(); }
    const GssPeerOwner& GetPeerOwner() const { return mOwner; }
    // The peer's address as the accept found it.
    const PLinuxPeerAddress& GetPeerAddress() const { return mAddress; }
    // The serving took the socket over (it closes it).
    void ReleaseSocket() { (void)mSocket.Release(); }
    size_t GetWaitingBytes() const { return mWaitingBytes; }
    void SetWaitingBytes(size_t bytes) { mWaitingBytes = bytes; }

private:
    GssSoapServerBase* mServer;
    PUNIXFileDescriptor mSocket;
    GssRequestReader mRequest;
    GssPeerOwner mOwner;
    PLinuxPeerAddress mAddress;
    // The bytes this request adds to the waiting ones; 0 once it left them.
    size_t mWaitingBytes = 0;
};

class GssSoapServerBase : public GReceiver<GEmptyMessage>
{
public:
    static constexpr int kGreatestWorkers = 10;
    static constexpr int kBacklog = 100;
    // An idle worker waits this long for the next request before it ends.
    static constexpr std::chrono::milliseconds kWorkerLinger{2000};
    // The signal of the main thread's fast tick.
    static constexpr int32_t kFastTickSignal = 101;

    // Host empty: all interfaces; else an IPv4 address text.
    GssSoapServerBase(const char* name, const char* id, const GString& host, const GRangeList& ports,
                      int greatestWorkers);
    ~GssSoapServerBase() override;
    GssSoapServerBase(const GssSoapServerBase&) = delete;
    GssSoapServerBase& operator=(const GssSoapServerBase&) = delete;

    // Binds the first port of the list that can be bound, in the list's
    // order, and starts accepting. GssgsoapException kMsgSoapGeneral for a
    // list without ports, kMsgSoapGeneralWithDetail with "No valid master
    // socket." when none binds.
    void Start();
    // Ends accepting (connections still being read are closed) and returns
    // once the requests already read were served, or the stop bound passed
    // first: the number of requests still being served then, else 0. The
    // port reads -1 after.
    int Stop();
    // Stop for the owner's teardown: when requests are still being served
    // after the stop bound, they use objects the owner would delete next,
    // so the process ends here without tearing down.
    void StopOrEndProcess();

    bool IsRunning() const { return mRunning.load(); }
    // The bound port; -1 when not running.
    int GetPort() const { return mPort.load(); }
    const GString& GetHost() const { return mHost; }
    const GRangeList& GetPorts() const { return mPorts; }
    const char* GetName() const { return mName.c_str(); }
    // Requests read and not yet served to the end.
    int GetBusyWorkerCount() { return mPool.GetJobCount(); }

    // Bounds on peers; the defaults suit the network, tests shorten them.
    void SetIdleTimeout(std::chrono::milliseconds value) { mIdleTimeout = value; }
    void SetRequestTimeout(std::chrono::milliseconds value) { mRequestTimeout = value; }
    void SetSendTimeout(std::chrono::milliseconds value) { mSendTimeout = value; }
    void SetMaxRequestBytes(size_t value) { mMaxRequestBytes = value; }
    void SetMaxPendingConnections(size_t value) { mMaxPending = value; }
    // Complete requests waiting for a worker: 256 and 256 MiB.
    void SetMaxWaitingRequests(size_t value) { mMaxWaiting = value; }
    void SetMaxWaitingBytes(size_t value) { mMaxWaitingBytes = value; }
    void SetWorkerLinger(std::chrono::milliseconds value) { mPool.SetLinger(value); }
    // How long Stop waits for the requests being served; 30 s.
    void SetStopBound(std::chrono::milliseconds value) { mStopBound = value; }
    std::chrono::milliseconds GetSendTimeout() const { return mSendTimeout; }
    size_t GetMaxRequestBytes() const { return mMaxRequestBytes; }

    // Called on the main thread's fast tick when the accept thread stored a
    // failure; it should end the run (the failure stays stored).
    void SetFailureNotifier(std::function<void()> notifier);
    // Throws the stored failure, if any, and clears it.
    void RaiseStoredFailure();
    bool HasStoredFailure();

    void Receive(int32_t signalID, const GEmptyMessage& message) override;

    // Counts a request out of those waiting for a worker.
    void LeaveWaiting(GssgsoapWorker& job);
    // Serves one read request on its socket; run by a worker.
    virtual void ServeRequest(GssgsoapWorker& job) = 0;

    // Whether the accept thread takes the owner of each peer's socket for
    // the caller check; no by default.
    virtual bool ChecksCallers() const { return false; }

    // Hooks; empty here.
    virtual void LogInfo(const GString& text);
    virtual void LogError(const GString& text);
    virtual void LogFatal(const GString& text);
    virtual void HandleException(const GException& exception);

protected:
    // For destructors: Stop, then wait for the requests however long they
    // take, since they use the object.
    void StopAndWait();

private:
    struct Reader;

    bool BindPort(int port);
    // Counts a complete request in as waiting for a worker; false, and
    // nothing counted, when that would pass a bound.
    bool EnterWaiting(GssgsoapWorker& job);
    void AcceptThread();
    void StoreFailure(const GssgsoapException& failure);

    const std::string mName;
    const std::string mId;
    const GString mHost;
    const GRangeList mPorts;
    std::atomic<int> mPort{-1};
    PUNIXFileDescriptor mListenSocket;
    // Ends the accept thread's wait when a stop is asked for.
    PLinuxWakeEvent mWake;
    std::atomic<bool> mRunning{false};
    std::atomic<bool> mStopRequest{false};
    GEvent mStopped;
    std::mutex mFailureLock;
    std::unique_ptr<GssgsoapException> mFailure;
    std::function<void()> mFailureNotifier;
    std::chrono::milliseconds mIdleTimeout{10000};
    std::chrono::milliseconds mRequestTimeout{60000};
    std::chrono::milliseconds mSendTimeout{10000};
    size_t mMaxRequestBytes = 16u * 1024u * 1024u;
    size_t mMaxPending = 512;
    size_t mMaxWaiting = 256;
    size_t mMaxWaitingBytes = 256u * 1024u * 1024u;
    std::atomic<size_t> mWaiting{0};
    std::atomic<size_t> mWaitingBytes{0};
    std::chrono::milliseconds mStopBound{30000};
    // Last: destroyed first, after its jobs were served.
    GThreadPool<GssgsoapWorker*> mPool;
};
