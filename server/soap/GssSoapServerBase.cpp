/*
 * Runs the listening side of a SOAP server: one accept thread takes connections, reads their
 * requests without blocking on any single peer, and posts each complete one to a worker pool. The
 * connection passes from a Reader to a GssgsoapWorker, whose Run calls the derived class's
 * ServeRequest. Requests waiting for a worker are bounded in number and bytes through atomic
 * counters shared by the accept thread and the workers. Start and Stop frame the thread's life
 * with a stop flag, a wake signal and a stopped event. An exception that ends the thread is stored
 * under a lock, for the owner to raise on its own thread.
 */
#include "server/soap/GssSoapServerBase.h"

#include "foundation/text/GStdStringBridge.h"
#include "foundation/text/GUTF8Encoding.h"
#include "foundation/system/GDumpStream.h"
#include "server/core/GThreadPoolSupport.h"
#include "server/soap/platform/PLinuxWaitList.h"
#include "server/net/platform/PLinuxPeerCredentials.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <list>
#include <thread>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

// Each wait of the accept thread ends after this at the latest; a stop
// wakes it at once.
constexpr std::chrono::milliseconds kAcceptWait{250};
// After an accept error that is no shortage of peers (out of descriptors,
// for instance) the thread pauses instead of spinning.
constexpr std::chrono::milliseconds kAcceptErrorPause{100};
// The longest that Stop waits for the accept thread to report its end.
constexpr std::chrono::seconds kStopWait{60};
constexpr size_t kReadChunk = 64 * 1024;

const char kTooLargeAnswer[] =
    "HTTP/1.1 413 Request Entity Too Large\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
const char kBusyAnswer[] =
    "HTTP/1.1 503 Service Unavailable\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
const char kBadRequestAnswer[] = "HTTP/1.1 400 Bad Request\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";

GString Text(const std::string& text)
{
    return GString::FromUTF8(text.data(), static_cast<int>(text.size()));
}

} // namespace

// One connection whose request is being read.
struct GssSoapServerBase::Reader
{
    Reader(PUNIXFileDescriptor socket, size_t maxBytes, GssPeerOwner owner, PLinuxPeerAddress address)
        : mSocket(std::move(socket)), mRequest(maxBytes), mOwner(owner), mAddress(std::move(address))
    {
    }

    PUNIXFileDescriptor mSocket;
    GssRequestReader mRequest;
    GssPeerOwner mOwner;
    PLinuxPeerAddress mAddress;
    Clock::time_point mStart = Clock::now();
    // Must stay declared after mStart: members are initialised in order of declaration, and this
    // one copies it.
    Clock::time_point mLastByte = mStart;
};

GssgsoapWorker::GssgsoapWorker(GssSoapServerBase* server, int socket, GssRequestReader&& request,
                               GssPeerOwner owner, PLinuxPeerAddress address)
    : mServer(server), mSocket(socket), mRequest(std::move(request)), mOwner(owner),
      mAddress(std::move(address))
{
}

// A job destroyed before it ran still gives back its share of the waiting counts.
GssgsoapWorker::~GssgsoapWorker()
{
    StopWaiting();
}

// A non-zero byte count marks a job that is counted as waiting. LeaveWaiting sets it to 0, so the
// call from Run and the later one from the destructor subtract only once.
void GssgsoapWorker::StopWaiting()
{
    if (mWaitingBytes != 0)
        mServer->LeaveWaiting(*this);
}

void GssgsoapWorker::Run()
{
    // Done before serving, so the waiting bounds cover requests in the queue and not those being
    // served.
    StopWaiting();
    // The number is kept for the log texts, because ServeRequest may release the socket from the
    // job.
    const int socket = mSocket.Get();
    if (socket < 0)
    {
        mServer->LogError(
            Text("GssgsoapWorker::Run (" + std::to_string(socket) + ") is not a valid socket."));
        return;
    }
    try
    {
        mServer->ServeRequest(*this);
    }
    catch (const GException& exception)
    {
        // The service turns its own failures into faults; what still gets
        // here (memory exhaustion) costs this request only.
        mServer->LogError(Text("GssgsoapWorker::Run (" + std::to_string(socket) + ") error: ") +
                          exception.GetMessageText());
    }
    catch (const std::exception& exception)
    {
        mServer->LogError(
            Text("GssgsoapWorker::Run (" + std::to_string(socket) + ") error: " + exception.what()));
    }
    catch (...)
    {
        mServer->LogError(Text("GssgsoapWorker::Run (" + std::to_string(socket) + ") error"));
    }
}

GssSoapServerBase::GssSoapServerBase(const char* name, const char* id, const GString& host,
                                     const GRangeList& ports, int greatestWorkers)
    : mName(name), mId(id), mHost(host), mPorts(ports), mPool(greatestWorkers, kWorkerLinger)
{
    // A server not yet started counts as stopped, so stopping or destroying it does not wait for a
    // thread that never ran.
    mStopped.Set();
}

GssSoapServerBase::~GssSoapServerBase()
{
    if (mRunning.load() || !mStopped.IsSet())
        StopAndWait();
}

// On failure mListenSocket is left as it was and Start goes on to the next port.
bool GssSoapServerBase::BindPort(int port)
{
    const std::string host =
        mHost.IsEmpty() ? std::string() : ToStdString(mHost, GUTF8Encoding::GetInstance());
    PUNIXFileDescriptor listener = PLinuxOpenListener(host, port, kBacklog);
    if (!listener.IsValid())
        return false;
    mListenSocket = std::move(listener);
    return true;
}

// Binds the first usable port, starts the accept thread and subscribes to the tick that reports
// failures. Does nothing while the server runs; throws when the port list is unusable, no port
// binds or the thread cannot start.
void GssSoapServerBase::Start()
{
    if (mRunning.load())
        return;
    // What an earlier run left behind is cleared, so the server can be started again after Stop.
    mStopRequest.store(false);
    {
        std::lock_guard<std::mutex> lock(mFailureLock);
        mFailure.reset();
    }
    int first = 0;
    int last = 0;
    if (mPorts.GetRangeCount() > 0)
        mPorts.GetBounds(first, last);
    if (mPorts.GetRangeCount() == 0 || first < 0)
        throw GssgsoapException();
    // The ports in the list's order, each once, until one binds.
    bool bound = false;
    // The list is at its end when GetNext returns the port it was given, which makes candidate
    // equal previous.
    for (int candidate = mPorts.GetNext(-1), previous = -1; !bound && candidate != previous;
         previous = candidate, candidate = mPorts.GetNext(candidate))
    {
        // Port 0 is skipped because binding it would let the system choose some free port.
        if (candidate <= 0 || candidate > 65535)
            continue;
        if (BindPort(candidate))
        {
            bound = true;
            mPort.store(candidate);
        }
    }
    if (!bound)
        throw GssgsoapException(kMsgSoapNoMasterSocket);
    // All three are set before the thread exists. Were mStopped reset afterwards, a thread that
    // ended at once could have its signal erased, and Stop would wait out its whole bound.
    mWake.Clear();
    mRunning.store(true);
    mStopped.Reset();
    if (!GThreadPoolSupport::StartDetachedThread([this] { AcceptThread(); }))
    {
        // Undoes the steps above, so that the object is stopped again and a later Start can try
        // anew.
        mListenSocket.Close();
        mRunning.store(false);
        mPort.store(-1);
        mStopped.Set();
        throw GssgsoapException(kMsgSoapNoMasterSocket);
    }
    const std::string host = mHost.IsEmpty()
                                 ? std::string("localhost")
                                 : std::string(mHost.GetBytes(GUTF8Encoding::GetInstance()).GetCString());
    LogInfo(Text("The Service \"" + mName + "\" with ID \"" + mId + "\" is running on " + host + ":" +
                 std::to_string(mPort.load())));
    Listen(kFastTickSignal);
}

// Ends accepting first and then waits for the requests already posted, at most mStopBound. Returns
// how many are still unfinished; those jobs still point to this server, so it must not be
// destroyed while the result is above 0.
int GssSoapServerBase::Stop()
{
    // The flag is set before the signal, so the thread finds it when it wakes.
    mStopRequest.store(true);
    mWake.Signal();
    (void)mStopped.Wait(static_cast<double>(kStopWait.count()));
    const int left = mPool.WaitForJobs(mStopBound);
    mPool.DismissIdleWorkers();
    StopListening(kFastTickSignal);
    mPort.store(-1);
    return left;
}

// The second wait has no bound: on return no job is left that could use the server.
void GssSoapServerBase::StopAndWait()
{
    if (Stop() > 0)
        mPool.WaitForJobs();
}

void GssSoapServerBase::StopOrEndProcess()
{
    const int left = Stop();
    if (left == 0)
        return;
    GDump::gDump << " GssSoapServer - " << mName << ": " << left
                 << " request(s) still being served, ending without teardown" << std::endl;
    // std::_Exit runs no destructors and need not flush any stream, so both kinds of output are
    // flushed by hand first.
    GDump::gDump.flush();
    std::fflush(nullptr);
    std::_Exit(0);
}

// The readers belong to this thread alone and need no lock. Each round cuts late peers, waits for
// the nearest event or deadline, reads from the peers that reported, and then accepts new ones.
void GssSoapServerBase::AcceptThread()
{
    std::list<Reader> readers;
    Clock::time_point acceptPausedUntil{};
    // One buffer serves all connections, since Append copies the bytes before the next read.
    std::vector<char> chunk(kReadChunk);
    // Erasing a reader closes its connection.
    auto closeReader = [&](std::list<Reader>::iterator at) { return readers.erase(at); };
    // Reads what the peer has sent; a complete request goes to the pool.
    // The reader that follows.
    auto readFrom = [&](std::list<Reader>::iterator at)
    {
        const long got = PLinuxReceiveSome(at->mSocket.Get(), chunk.data(), chunk.size());
        if (got == kPLinuxNothingYet)
            return std::next(at);
        if (got <= 0)
            return closeReader(at);
        // Only the idle clock starts again. mStart stays, so a peer that sends a byte now and then
        // still meets mRequestTimeout.
        at->mLastByte = Clock::now();
        switch (at->mRequest.Append(chunk.data(), static_cast<size_t>(got)))
        {
        case GssRequestReader::State::kIncomplete:
            return std::next(at);
        case GssRequestReader::State::kTooLarge:
            PLinuxSendIfReady(at->mSocket.Get(), kTooLargeAnswer);
            return closeReader(at);
        case GssRequestReader::State::kMalformed:
            PLinuxSendIfReady(at->mSocket.Get(), kBadRequestAnswer);
            return closeReader(at);
        case GssRequestReader::State::kComplete:
            break;
        }
        // The descriptor is released to the job before the reader is erased; otherwise erasing
        // would close the connection that the worker is to answer on.
        auto job = std::make_unique<GssgsoapWorker>(this, at->mSocket.Release(), std::move(at->mRequest),
                                                    at->mOwner, std::move(at->mAddress));
        at = readers.erase(at);
        // Counted before it is posted, since a worker may start the job at once and subtract its
        // share. A refused job is destroyed on return.
        if (!EnterWaiting(*job))
        {
            PLinuxSendIfReady(job->GetSocket(), kBusyAnswer);
            return at;
        }
        mPool.Post(std::move(job));
        return at;
    };

    try
    {
        while (!mStopRequest.load())
        {
            const Clock::time_point now = Clock::now();
            // Peers that fell silent or took too long are cut.
            for (auto at = readers.begin(); at != readers.end();)
            {
                if (now - at->mLastByte >= mIdleTimeout || now - at->mStart >= mRequestTimeout)
                    at = closeReader(at);
                else
                    ++at;
            }

            PLinuxWaitList waits;
            const bool accepting = now >= acceptPausedUntil;
            // While accepting is paused, -1 takes the listener's place, so the wake signal keeps
            // index 1 and the readers start at 2.
            const size_t listenerWait = waits.AddReadable(accepting ? mListenSocket.Get() : -1);
            waits.AddReadable(mWake.Get());
            Clock::time_point wake = now + kAcceptWait;
            for (const Reader& reader : readers)
            {
                waits.AddReadable(reader.mSocket.Get());
                // The wait ends at the nearest deadline: with 40 ms left for one reader it lasts
                // 40 ms and not the usual 250.
                wake = std::min({wake, reader.mLastByte + mIdleTimeout, reader.mStart + mRequestTimeout});
            }
            if (!accepting)
                wake = std::min(wake, acceptPausedUntil);
            const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(wake - now);
            // The cast cuts fractions, so a deadline 0.4 ms away would become a wait of 0 and the
            // loop would spin until it passed.
            if (waits.Wait(std::max(wait, std::chrono::milliseconds(1))) < 0)
            {
                acceptPausedUntil = Clock::now() + kAcceptErrorPause;
                continue;
            }
            // Checked again because the wait may have ended through Stop; nothing more is read or
            // accepted then.
            if (mStopRequest.load())
                break;

            // Requests: the waits after the listener and the wake are the
            // readers in list order.
            size_t index = 2;
            // The index advances for erased readers too, as positions were fixed before the wait.
            // With A, B and C at 2, 3 and 4, B is still tested at 3 after A has gone to the pool.
            for (auto at = readers.begin(); at != readers.end(); ++index)
                at = waits.HasReported(index) ? readFrom(at) : std::next(at);

            // Accepting comes after the pass over the readers, because a reader added now has no
            // place in this round's wait list.
            if (accepting && waits.IsReadable(listenerWait))
            {
                for (;;)
                {
                    int error = 0;
                    PLinuxPeerAddress address;
                    PUNIXFileDescriptor socket = PLinuxAcceptPeer(mListenSocket.Get(), error, address);
                    if (!socket.IsValid())
                    {
                        // An invalid socket without an error means that no further peer is
                        // waiting.
                        if (error == 0)
                            break;
                        LogError(Text(std::string("GssSoapServer: accept failed: ") + std::strerror(error)));
                        // The listener may still be readable after the error, so leaving it out of
                        // the waits for a while keeps the loop from turning without rest. Readers
                        // are served meanwhile.
                        acceptPausedUntil = Clock::now() + kAcceptErrorPause;
                        break;
                    }
                    // At the bound, the connection silent for longest gives way to the new one,
                    // without an answer.
                    if (readers.size() >= mMaxPending)
                    {
                        auto idlest = std::min_element(readers.begin(), readers.end(),
                                                       [](const Reader& a, const Reader& b)
                                                       { return a.mLastByte < b.mLastByte; });
                        closeReader(idlest);
                    }
                    // The owner is taken now, while the peer is connected: once
                    // it has closed, its socket reports user 0.
                    GssPeerOwner owner;
                    // Without caller checks the owner keeps its default values and the lookup is
                    // spared.
                    if (ChecksCallers())
                        owner.mKnown = PLinuxPeerCredentials::FindPeerUid(socket.Get(), owner.mUid);
                    readers.emplace_back(std::move(socket), mMaxRequestBytes, owner, std::move(address));
                    // The request often came with the connection: no wait for it.
                    readFrom(std::prev(readers.end()));
                }
            }
        }
    }
    catch (const GException& exception)
    {
        // The server no longer accepts; the owner learns it at the next tick.
        HandleException(exception);
        // The exception cannot leave this thread, so its message is wrapped in a GssgsoapException
        // that RaiseStoredFailure can throw elsewhere.
        GLngString detail(kMsgSoapExceptionInServer);
        detail.AddArgument(exception.GetMessage());
        StoreFailure(GssgsoapException(detail));
    }
    catch (const std::exception& exception)
    {
        GLngString detail(kMsgSoapExceptionInServer);
        detail.AddArgument(GString::FromUTF8(exception.what()));
        StoreFailure(GssgsoapException(detail));
    }

    // Connections and listener are closed before mStopped is set, so a Stop that sees the signal
    // finds the port given up.
    readers.clear();
    mListenSocket.Close();
    mRunning.store(false);
    // The last touch of this object: Stop may go on and delete it.
    mStopped.Set();
}

bool GssSoapServerBase::EnterWaiting(GssgsoapWorker& job)
{
    // What the request holds, not only what it uses.
    const size_t bytes = std::max<size_t>(job.GetRequest().capacity(), 1);
    // Only the accept thread adds, so the sums cannot pass the bounds
    // between this check and the additions.
    const size_t waiting = mWaiting.load();
    // A request is taken when none waits, whatever its size, or one above the byte bound could
    // never be served. With a bound of 100, a first request of 150 enters, and the next is refused
    // until it leaves. Workers only subtract, so a stale sum can refuse too much but not admit too
    // much.
    if (waiting >= mMaxWaiting || (waiting > 0 && mWaitingBytes.load() + bytes > mMaxWaitingBytes))
        return false;
    mWaiting.fetch_add(1);
    mWaitingBytes.fetch_add(bytes);
    job.SetWaitingBytes(bytes);
    return true;
}

// The bytes are read from the job before being set to 0, which marks it as no longer waiting.
void GssSoapServerBase::LeaveWaiting(GssgsoapWorker& job)
{
    mWaitingBytes.fetch_sub(job.GetWaitingBytes());
    mWaiting.fetch_sub(1);
    job.SetWaitingBytes(0);
}

// The first failure is kept; later ones are dropped until it has been raised or Start clears it.
void GssSoapServerBase::StoreFailure(const GssgsoapException& failure)
{
    std::lock_guard<std::mutex> lock(mFailureLock);
    if (!mFailure)
        mFailure = std::make_unique<GssgsoapException>(failure);
}

void GssSoapServerBase::SetFailureNotifier(std::function<void()> notifier)
{
    std::lock_guard<std::mutex> lock(mFailureLock);
    mFailureNotifier = std::move(notifier);
}

bool GssSoapServerBase::HasStoredFailure()
{
    std::lock_guard<std::mutex> lock(mFailureLock);
    return mFailure != nullptr;
}

// The failure is moved out under the lock, so it is raised once even if two threads ask. Does
// nothing when none is stored.
void GssSoapServerBase::RaiseStoredFailure()
{
    std::unique_ptr<GssgsoapException> failure;
    {
        std::lock_guard<std::mutex> lock(mFailureLock);
        failure = std::move(mFailure);
    }
    if (failure)
        throw GssgsoapException(*failure);
}

void GssSoapServerBase::Receive(int32_t signalID, const GEmptyMessage&)
{
    if (signalID != kFastTickSignal)
        return;
    // The failure is not thrown here: that would unwind through the run
    // loop. The owner ends the run and raises it.
    std::function<void()> notifier;
    {
        std::lock_guard<std::mutex> lock(mFailureLock);
        if (!mFailure)
            return;
        // Copied so that it runs without the lock: a notifier that calls HasStoredFailure or
        // RaiseStoredFailure would otherwise block on mFailureLock. The failure stays stored, so
        // the notifier is called again at each tick until it is raised.
        notifier = mFailureNotifier;
    }
    if (notifier)
        notifier();
}

// These bodies drop what they are given: where they are in effect, accept errors and failed
// requests leave no log entry.
void GssSoapServerBase::LogInfo(const GString&) {}
void GssSoapServerBase::LogError(const GString&) {}
void GssSoapServerBase::LogFatal(const GString&) {}
void GssSoapServerBase::HandleException(const GException&) {}
