// The synchronisation GetVersion from 16 concurrent clients on 127.0.0.1,
// one connection per request: our synchronisation server (accept thread and
// 10 workers) with the real handler, against a bare gSOAP server on the same
// description (generated a second time under its own C++ namespace): one
// thread accepting, 10 threads serving, a trivial body. Both get the same
// request bytes; each iteration is one request of one client.

#include "bench/SoapRequests.h"
#include "foundation/core/GRangeList.h"
#include "foundation/startup/GBasicFramework.h"
#include "server/soap/GCVTClientSoapServer.h"

#include "GCVCReferenceSoapQCSynchronizeGeneratedService.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr int kClients = 16;
// The bare server serves with as many threads, and listens with the same
// backlog, as ours.
constexpr int kServingThreads = GssSoapServerBase::kGreatestWorkers;
constexpr int kBacklog = GssSoapServerBase::kBacklog;
// Ports the servers try, in order; the first free one is taken.
constexpr int kFirstPort = 50950;
constexpr int kLastPort = 50999;

const std::string kRequest = SyncSoapRequest("<GCVC:GetVersion/>");

// The bare server: the generated skeleton with a trivial GetVersion.
class ReferenceService : public GCVCReferenceSoap::QCSynchronizeGeneratedService
{
public:
    QCSynchronizeGeneratedService* copy() override { return new ReferenceService(*this); }
    int GetListOfFilesToSync(const std::string&, std::vector<GCVCReferenceSoap::FileType>,
                             GCVCReferenceSoap::FileInfoRV&) override
    {
        return SOAP_OK;
    }
    int GetPreferredSyncInterval(GCVCReferenceSoap::UIntRV&) override { return SOAP_OK; }
    int SyncFile(const GCVCReferenceSoap::FileInfo&, GCVCReferenceSoap::StringRV&) override
    {
        return SOAP_OK;
    }
    int GetRestricted(const std::string&, const std::string&, GCVCReferenceSoap::BoolRV&) override
    {
        return SOAP_OK;
    }
    int GetVersion(GCVCReferenceSoap::VersionRV& out) override
    {
        out.mMajor = 1;
        out.mMinor = 2;
        return SOAP_OK;
    }
    int Translate(const std::string&, const std::string&, GCVCReferenceSoap::StringRV&) override
    {
        return SOAP_OK;
    }
    int Ping(ControlEnumValue&) override { return SOAP_OK; }
    int RegisterClient(const GCVCReferenceSoap::ClientInfo&, GCVCReferenceSoap::BoolReturnValue&) override
    {
        return SOAP_OK;
    }
    int UnregisterClient(const GCVCReferenceSoap::ClientInfo&, int&) override { return SOAP_OK; }
    int SubscribeToFileType(const GCVCReferenceSoap::FileTypeSubscription&,
                            GCVCReferenceSoap::BoolReturnValue&) override
    {
        return SOAP_OK;
    }
    int CheckStatus(const GCVCReferenceSoap::ClientInfo&, CheckStatusEnumValue&) override { return SOAP_OK; }
};

// The accept loop hands sockets to the serving threads through a queue, as
// in the runtime's own thread-pool example.
class ReferenceServer
{
public:
    ReferenceServer()
    {
        mMaster.bind_flags = SO_REUSEADDR;
        for (int port = kFirstPort; port <= kLastPort && mPort < 0; ++port)
            if (soap_valid_socket(mMaster.bind("127.0.0.1", port, kBacklog)))
                mPort = port;
        if (mPort < 0)
            return;
        for (int i = 0; i < kServingThreads; ++i)
            mServing.emplace_back([this] { Serve(); });
        mAccepting = std::thread([this] { Accept(); });
    }

    ~ReferenceServer()
    {
        {
            std::lock_guard<std::mutex> lock(mLock);
            mStopping = true;
        }
        mReady.notify_all();
        // Wakes the blocking accept.
        if (soap_valid_socket(mMaster.master))
            ::shutdown(mMaster.master, SHUT_RDWR);
        if (mAccepting.joinable())
            mAccepting.join();
        for (std::thread& thread : mServing)
            thread.join();
        for (SOAP_SOCKET socket : mQueue)
            ::close(socket);
        mMaster.destroy();
    }

    int GetPort() const { return mPort; }

private:
    void Accept()
    {
        for (;;)
        {
            const SOAP_SOCKET socket = mMaster.accept();
            std::lock_guard<std::mutex> lock(mLock);
            if (mStopping || !soap_valid_socket(socket))
            {
                if (soap_valid_socket(socket))
                    ::close(socket);
                if (mStopping)
                    return;
                continue;
            }
            mQueue.push_back(socket);
            mReady.notify_one();
        }
    }

    void Serve()
    {
        std::unique_ptr<GCVCReferenceSoap::QCSynchronizeGeneratedService> service(mMaster.copy());
        for (;;)
        {
            {
                std::unique_lock<std::mutex> lock(mLock);
                mReady.wait(lock, [this] { return mStopping || !mQueue.empty(); });
                if (mStopping)
                    return;
                service->socket = mQueue.front();
                mQueue.pop_front();
            }
            service->serve();
            service->destroy();
            soap_closesock(service.get());
        }
    }

    ReferenceService mMaster;
    int mPort = -1;
    std::mutex mLock;
    std::condition_variable mReady;
    std::deque<SOAP_SOCKET> mQueue;
    bool mStopping = false;
    std::vector<std::thread> mServing;
    std::thread mAccepting;
};

// Our server with its workers and the real handlers.
class OurServer
{
public:
    OurServer() : mServer(Ports())
    {
        try
        {
            mServer.Start();
        }
        catch (...)
        {
            // The port stays -1: the benchmark reports the failure.
        }
    }
    ~OurServer() { mServer.Stop(); }

    int GetPort() const { return mServer.GetPort(); }

private:
    static GRangeList Ports()
    {
        GRangeList ports;
        ports.AddRange(kFirstPort, kLastPort);
        return ports;
    }

    GBasicFramework mFoundation;
    GCVTClientSoapServer mServer;
};

std::unique_ptr<OurServer> gOurs;
std::unique_ptr<ReferenceServer> gReference;

void StartOurs(const benchmark::State&)
{
    gOurs = std::make_unique<OurServer>();
}
void StopOurs(const benchmark::State&)
{
    gOurs.reset();
}
void StartReference(const benchmark::State&)
{
    gReference = std::make_unique<ReferenceServer>();
}
void StopReference(const benchmark::State&)
{
    gReference.reset();
}

// One request on a fresh connection; the answer is read to the server's
// close. False when the exchange failed or the answer is no success.
bool Exchange(int port, std::vector<char>& answer)
{
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = ::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
              ::send(socket, kRequest.data(), kRequest.size(), MSG_NOSIGNAL) ==
                  static_cast<ssize_t>(kRequest.size());
    size_t got = 0;
    while (ok)
    {
        if (got == answer.size())
            answer.resize(answer.size() * 2);
        const ssize_t count = ::recv(socket, answer.data() + got, answer.size() - got, 0);
        if (count <= 0)
        {
            ok = count == 0;
            break;
        }
        got += static_cast<size_t>(count);
    }
    // An abortive close: neither side keeps the connection in TIME_WAIT,
    // so a long run does not use up the loopback ports.
    const linger abort{1, 0};
    (void)::setsockopt(socket, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    ::close(socket);
    static const char kSuccess[] = "HTTP/1.1 200 OK";
    return ok && got >= sizeof kSuccess - 1 && std::memcmp(answer.data(), kSuccess, sizeof kSuccess - 1) == 0;
}

void RunClients(benchmark::State& state, int port)
{
    std::vector<char> answer(4096);
    for (auto _ : state)
    {
        if (port < 0 || !Exchange(port, answer))
        {
            state.SkipWithError("the request was not answered");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

void SoapThroughputOurs(benchmark::State& state)
{
    RunClients(state, gOurs->GetPort());
}

void SoapThroughputReference(benchmark::State& state)
{
    RunClients(state, gReference->GetPort());
}

// Both sides alike; long enough that a moment of load elsewhere on the
// machine does not decide the figure.
void AsClients(benchmark::internal::Benchmark* side)
{
    side->Threads(kClients)->UseRealTime()->MinTime(5.0)->Unit(benchmark::kMicrosecond);
}
} // namespace

BENCHMARK(SoapThroughputOurs)
    ->Name("SoapThroughput/ours")
    ->Setup(StartOurs)
    ->Teardown(StopOurs)
    ->Apply(AsClients);
BENCHMARK(SoapThroughputReference)
    ->Name("SoapThroughput/reference")
    ->Setup(StartReference)
    ->Teardown(StopReference)
    ->Apply(AsClients);
