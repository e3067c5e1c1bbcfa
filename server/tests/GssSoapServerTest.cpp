// The SOAP server over a test-only service on real loopback sockets: port
// choice, the bound on workers, stopping, and peers that are slow, silent,
// too large or gone.

#include "foundation/core/GBasicFramework.h"
#include "foundation/text/GUTF8Encoding.h"
#include "server/soap/GssSoapServer.h"
#include "support/PortHolder.h"

#include "GssTestSoapEchoService.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace
{
using namespace std::chrono_literals;

// gSOAP reads this table up to the entry of null pointers, so that entry stays last. The third
// column is a pattern that is accepted in place of the exact name when a message is read. The "ns"
// name must match the one that Envelope writes into the requests by hand.
const Namespace kEchoNamespaces[] = {
    {"SOAP-ENV", "http://schemas.xmlsoap.org/soap/envelope/", "http://www.w3.org/*/soap-envelope", nullptr},
    {"SOAP-ENC", "http://schemas.xmlsoap.org/soap/encoding/", "http://www.w3.org/*/soap-encoding", nullptr},
    {"xsi", "http://www.w3.org/2001/XMLSchema-instance", "http://www.w3.org/*/XMLSchema-instance", nullptr},
    {"xsd", "http://www.w3.org/2001/XMLSchema", "http://www.w3.org/*/XMLSchema", nullptr},
    {"ns", "urn:quarlex-test-echo", nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr}};

// What the slow calls share with the test: how many entered, and a gate.
struct Gate
{
    // Guards the three counts below.
    std::mutex mLock;
    // Serves two kinds of waiter, the test that waits for entries and the calls that wait for a
    // release. Hence notify_all: waking a single waiter could pick one whose condition still does
    // not hold.
    std::condition_variable mChanged;
    // Counts every entry since the last reset and does not fall when a call leaves, so 11 can be
    // reached with ten calls running at a time.
    int mEntered = 0;
    int mLeft = 0;
    // Permits not yet used. Each call takes one as it leaves, and a permit given before the call
    // arrives is kept for it.
    int mReleases = 0;

    // False when the count was not reached within 30 seconds.
    bool WaitEntered(int count)
    {
        std::unique_lock<std::mutex> lock(mLock);
        return mChanged.wait_for(lock, 30s, [&] { return mEntered >= count; });
    }
    void Release(int count)
    {
        std::lock_guard<std::mutex> lock(mLock);
        mReleases += count;
        mChanged.notify_all();
    }
};
// A global, because the server works on copies of the service that it makes through copy(), which
// takes no arguments, so a test has no way to hand each one a gate.
Gate gGate;

class EchoService : public GssTestSoap::EchoService
{
public:
    EchoService() { soap_set_namespaces(this, kEchoNamespaces); }
    // Builds a new service instead of cloning this one; the constructor gives it the namespace
    // table again.
    GssTestSoap::EchoService* copy() override { return new EchoService(); }
    int Echo(const std::string& inText, std::string& outText) override
    {
        // "peer" asks who is calling, as the context knows it; "thread" which
        // thread serves the request.
        if (inText == "peer")
            outText = std::string(host) + " " + std::to_string(ip);
        else if (inText == "thread")
            outText = std::to_string(gettid());
        else
            outText = inText;
        return SOAP_OK;
    }
    int Slow(int inTag, int& outTag) override
    {
        std::unique_lock<std::mutex> lock(gGate.mLock);
        ++gGate.mEntered;
        gGate.mChanged.notify_all();
        // The lock is given up during the wait, so other calls can enter. With ten calls waiting,
        // Release(1) lets one through: it takes the count back to 0 and the rest go on waiting.
        // The bound keeps a test that never releases from holding its worker for good.
        gGate.mChanged.wait_for(lock, 60s, [] { return gGate.mReleases > 0; });
        --gGate.mReleases;
        // Counted before the answer is sent, so it shows that the call itself has ended and not
        // that the peer has its answer.
        ++gGate.mLeft;
        gGate.mChanged.notify_all();
        outTag = inTag;
        return SOAP_OK;
    }
};

using TestServer = GssSoapServer<EchoService>;

// The body goes in as it is, without escaping, so callers pass well-formed XML.
std::string Envelope(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><SOAP-ENV:Envelope "
           "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" xmlns:ns=\"urn:quarlex-test-echo\">"
           "<SOAP-ENV:Body>" +
           body + "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

// Content-Length is the size of the envelope in bytes, which is what std::string counts, also for
// UTF-8 text. The request does not ask to keep the connection, and ReadAll returns early only when
// the server closes it after the answer.
std::string Post(const std::string& body)
{
    const std::string envelope = Envelope(body);
    return "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: " +
           std::to_string(envelope.size()) + "\r\nSOAPAction: \"\"\r\n\r\n" + envelope;
}

std::string EchoRequest(const std::string& text)
{
    return Post("<ns:Echo><inText>" + text + "</inText></ns:Echo>");
}

std::string SlowRequest(int tag)
{
    return Post("<ns:Slow><inTag>" + std::to_string(tag) + "</inTag></ns:Slow>");
}

// A TCP peer on a loopback address; every wait is bounded.
class Peer
{
public:
    // A failed connect is kept in mConnected instead of being raised, because one test expects a
    // refusal. The source address lets a peer call from another loopback address such as
    // 127.0.0.2.
    explicit Peer(int port, const char* address = "127.0.0.1", const char* source = nullptr)
    {
        mSocket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (source != nullptr)
        {
            sockaddr_in from{};
            from.sin_family = AF_INET;
            inet_pton(AF_INET, source, &from.sin_addr);
            // The port in this address is 0, so the system picks a free one.
            bind(mSocket, reinterpret_cast<const sockaddr*>(&from), sizeof from);
        }
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<uint16_t>(port));
        inet_pton(AF_INET, address, &to.sin_addr);
        mConnected = connect(mSocket, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0;
    }
    ~Peer()
    {
        if (mSocket >= 0)
            close(mSocket);
    }
    // Two copies would close the same descriptor twice.
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    bool IsConnected() const { return mConnected; }
    bool Send(const std::string& bytes)
    {
        // Without MSG_NOSIGNAL, sending to a connection that the server has closed would raise
        // SIGPIPE and end the test process; this way it is a false result.
        return send(mSocket, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }
    // Everything up to the server's close, or what came within the bound.
    std::string ReadAll(std::chrono::milliseconds bound = 30s)
    {
        std::string text;
        // One deadline for the whole read, so an answer that arrives in small pieces cannot
        // stretch the bound.
        const auto deadline = std::chrono::steady_clock::now() + bound;
        char chunk[4096];
        for (;;)
        {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd wait{mSocket, POLLIN, 0};
            // The time left is checked first because poll takes a negative time-out as a wait
            // without end.
            if (left.count() <= 0 || poll(&wait, 1, static_cast<int>(left.count())) <= 0)
                return text;
            const ssize_t got = recv(mSocket, chunk, sizeof chunk, 0);
            if (got <= 0)
            {
                // Covers an orderly close (0) as well as an error such as a reset (-1). Running
                // out of time leaves it false, which is how WaitClosed tells the two apart.
                mClosed = true;
                return text;
            }
            text.append(chunk, static_cast<size_t>(got));
        }
    }
    // True when the server closed the connection within the bound.
    bool WaitClosed(std::chrono::milliseconds bound = 30s)
    {
        // What arrives meanwhile is thrown away, so the answer cannot be read after this call.
        ReadAll(bound);
        return mClosed;
    }
    // Whether the server has closed it, without waiting.
    bool IsClosedNow()
    {
        pollfd wait{mSocket, POLLIN, 0};
        if (poll(&wait, 1, 0) <= 0)
            return false;
        char byte;
        // Peeking leaves the byte for a later ReadAll. Unread data counts as still open, even if a
        // close follows behind it.
        return recv(mSocket, &byte, 1, MSG_PEEK | MSG_DONTWAIT) <= 0;
    }
    void Reset()
    {
        // Lingering switched on with a time of 0 makes close send a reset instead of the normal
        // end of the connection.
        linger hard{1, 0};
        setsockopt(mSocket, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        close(mSocket);
        // Keeps the destructor from closing the descriptor again, since its number may belong to
        // another socket by then.
        mSocket = -1;
    }

private:
    int mSocket = -1;
    bool mConnected = false;
    bool mClosed = false;
};

GRangeList PortsOf(std::vector<int> ports)
{
    GRangeList list;
    for (int port : ports)
        list.Add(port);
    return list;
}

// A server on a port the system picked a moment ago.
std::unique_ptr<TestServer> StartedServer(const char* host = "")
{
    const int port = PortHolder::FreeTcpPort();
    auto server = std::make_unique<TestServer>("Test", "", GString(host), PortsOf({port}));
    server->Start();
    return server;
}

// The search from the end, limited to position 0, tests whether the answer starts with the status.
// Both tags are part of the text looked for, so an answer that breaks off in the middle does not
// pass.
bool Answered(const std::string& answer, const std::string& text)
{
    return answer.rfind("HTTP/1.1 200", 0) == 0 &&
           answer.find("<outText>" + text + "</outText>") != std::string::npos;
}

// The thread that served an echo of "thread"; empty when unanswered. Starts
// once the previous request has left the pool: the answer reaches the peer
// before its worker is free again.
std::string ServingThread(TestServer& server)
{
    // Waits at most 30 seconds, 3000 times 10 ms.
    for (int i = 0; i < 3000 && server.GetBusyWorkerCount() > 0; ++i)
        std::this_thread::sleep_for(10ms);
    Peer peer(server.GetPort());
    if (!peer.Send(EchoRequest("thread")))
        return {};
    const std::string answer = peer.ReadAll();
    const size_t start = answer.find("<outText>");
    const size_t end = answer.find("</outText>");
    if (answer.rfind("HTTP/1.1 200", 0) != 0 || start == std::string::npos || end == std::string::npos)
        return {};
    // 9 is the length of the opening tag. In "<outText>1234</outText>" the tags start at 0 and 13,
    // which leaves 13 - 0 - 9 = 4 characters from position 9.
    return answer.substr(start + 9, end - start - 9);
}

class GssSoapServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GBasicFramework::Initialize();
        RegisterSoapServerMessages();
        std::lock_guard<std::mutex> lock(gGate.mLock);
        // The gate outlives each test, so a permit left over from one would let a slow call of the
        // next pass at once.
        gGate.mEntered = gGate.mLeft = gGate.mReleases = 0;
    }
    void TearDown() override { GBasicFramework::Terminate(); }
};
} // namespace

TEST_F(GssSoapServerTest, TakesTheFirstFreePortOfTheList)
{
    PortHolder first;
    PortHolder second;
    PortHolder third;
    std::vector<int> ports{first.Port(), second.Port(), third.Port()};
    // Makes ports[2] the highest, whatever order the system handed the ports out in.
    std::sort(ports.begin(), ports.end());
    // The two lowest stay taken; the highest is freed for the server.
    for (PortHolder* listener : {&first, &second, &third})
        if (listener->Port() == ports[2])
            listener->Release();
    TestServer server("Test", "", GString("127.0.0.1"), PortsOf(ports));
    server.Start();
    EXPECT_EQ(ports[2], server.GetPort());
    Peer peer(server.GetPort());
    ASSERT_TRUE(peer.Send(EchoRequest("third")));
    EXPECT_TRUE(Answered(peer.ReadAll(), "third"));
}

TEST_F(GssSoapServerTest, TheServedContextKnowsThePeersAddress)
{
    auto server = StartedServer();
    // Two sources, so that an answer with a fixed address could not pass both times.
    for (const char* source : {"127.0.0.1", "127.0.0.2"})
    {
        Peer peer(server->GetPort(), "127.0.0.1", source);
        ASSERT_TRUE(peer.IsConnected());
        ASSERT_TRUE(peer.Send(EchoRequest("peer")));
        in_addr address{};
        inet_pton(AF_INET, source, &address);
        EXPECT_TRUE(
            Answered(peer.ReadAll(), std::string(source) + " " + std::to_string(ntohl(address.s_addr))))
            << source;
    }
}

TEST_F(GssSoapServerTest, NoPortBindsOrNoPortListed)
{
    PortHolder taken;
    TestServer server("Test", "", GString("127.0.0.1"), PortsOf({taken.Port()}));
    try
    {
        server.Start();
        FAIL() << "a taken port was bound";
    }
    catch (const GssgsoapException& failure)
    {
        // Held in a variable so that the C string compared below stays valid.
        const GBuffer text = failure.GetMessageText().GetBytes(GUTF8Encoding::GetInstance());
        EXPECT_STREQ("A general communication error (SOAP) has occurred: No valid master socket.",
                     text.GetCString());
    }
    EXPECT_EQ(-1, server.GetPort());

    // With no port to try, the start fails with the same type of exception as with a taken one.
    TestServer empty("Test", "", GString(), GRangeList());
    EXPECT_THROW(empty.Start(), GssgsoapException);
}

TEST_F(GssSoapServerTest, IdleStopAndDeletionOfAnUnstartedServer)
{
    {
        // Port 1 is never tried, because Start is not called; the destructor has to cope with a
        // server that never ran.
        TestServer never("Test", "", GString(), PortsOf({1}));
    }
    auto server = StartedServer();
    EXPECT_TRUE(server->IsRunning());
    server->Stop();
    EXPECT_EQ(-1, server->GetPort());
    EXPECT_FALSE(server->IsRunning());
}

TEST_F(GssSoapServerTest, TenRequestsAtOnceTheEleventhWhenOneEnds)
{
    auto server = StartedServer();
    std::vector<std::unique_ptr<Peer>> peers;
    for (int i = 0; i < 11; ++i)
    {
        peers.push_back(std::make_unique<Peer>(server->GetPort()));
        ASSERT_TRUE(peers.back()->Send(SlowRequest(i)));
    }
    ASSERT_TRUE(gGate.WaitEntered(10));
    // All eleven were read; one waits for a worker.
    for (int i = 0; i < 3000 && server->GetBusyWorkerCount() < 11; ++i)
        std::this_thread::sleep_for(10ms);
    // The busy count takes in requests that wait for a worker, so it reaches 11 while ten are
    // running.
    EXPECT_EQ(11, server->GetBusyWorkerCount());
    {
        std::lock_guard<std::mutex> lock(gGate.mLock);
        // Checked after the count above, when the eleventh request is known to have arrived. Any
        // earlier, 10 could just mean that it was still on its way.
        EXPECT_EQ(10, gGate.mEntered);
    }
    // One slow call leaves, and its worker takes the eleventh request, which then enters the gate.
    // The ten permits further down free all that remain.
    gGate.Release(1);
    ASSERT_TRUE(gGate.WaitEntered(11));
    gGate.Release(10);
    int answered = 0;
    for (auto& peer : peers)
        answered += peer->ReadAll().find("<outTag>") != std::string::npos ? 1 : 0;
    EXPECT_EQ(11, answered);
}

TEST_F(GssSoapServerTest, StopWaitsForTheRequestInProgress)
{
    auto server = StartedServer();
    Peer peer(server->GetPort());
    ASSERT_TRUE(peer.Send(SlowRequest(7)));
    ASSERT_TRUE(gGate.WaitEntered(1));
    std::atomic<bool> leftBeforeStopReturned{false};
    // Stop runs on its own thread because it blocks until the slow call ends, and this thread has
    // to release that call.
    std::thread stopper(
        [&]
        {
            server->Stop();
            std::lock_guard<std::mutex> lock(gGate.mLock);
            // Read right after Stop returns. Whichever of Stop and Release comes first, the call
            // must have left by now.
            leftBeforeStopReturned = gGate.mLeft == 1;
        });
    gGate.Release(1);
    stopper.join();
    EXPECT_TRUE(leftBeforeStopReturned);
    // The request in progress is also answered in full, although the server has stopped.
    EXPECT_NE(std::string::npos, peer.ReadAll().find("<outTag>7</outTag>"));
}

TEST_F(GssSoapServerTest, IdlePeersDoNotHoldTheWorkers)
{
    auto server = StartedServer();
    std::vector<std::unique_ptr<Peer>> idle;
    // Far more peers than there are workers: if each held one while it was silent, the client
    // below would get no answer.
    for (int i = 0; i < 200; ++i)
    {
        idle.push_back(std::make_unique<Peer>(server->GetPort()));
        ASSERT_TRUE(idle.back()->IsConnected());
    }
    // Half of them started a request and stalled.
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(idle[static_cast<size_t>(i)]->Send("POST / HTTP/1.1\r\nContent-Length: 100\r\n"));
    Peer client(server->GetPort());
    ASSERT_TRUE(client.Send(EchoRequest("through")));
    EXPECT_TRUE(Answered(client.ReadAll(), "through"));
    // Answered while every idle peer was still waiting (idle time-out 10 s).
    int stillOpen = 0;
    for (auto& peer : idle)
        stillOpen += peer->IsClosedNow() ? 0 : 1;
    EXPECT_EQ(200, stillOpen);
}

TEST_F(GssSoapServerTest, SilentAndTricklingPeersAreCut)
{
    auto server = StartedServer();
    server->SetIdleTimeout(200ms);
    Peer silent(server->GetPort());
    ASSERT_TRUE(silent.Send("POST / HTTP/1.1\r\n"));
    EXPECT_TRUE(silent.WaitClosed());

    // Raised again so that the idle time-out cannot be what cuts the next peer. It sends a byte
    // about every 10 ms, so the 300 ms for the whole request run out first.
    server->SetIdleTimeout(10s);
    server->SetRequestTimeout(300ms);
    Peer trickling(server->GetPort());
    bool cut = false;
    // One byte at a time, never idle for long, until the server hangs up.
    for (int i = 0; i < 3000 && !cut; ++i)
    {
        // Either sign of the hang-up counts, a send that fails or a close seen while reading. The
        // 10 ms wait also sets the pace of the bytes.
        if (!trickling.Send("x"))
            cut = true;
        else
            cut = trickling.WaitClosed(10ms);
    }
    EXPECT_TRUE(cut);
}

TEST_F(GssSoapServerTest, OversizedAndMalformedRequestsAreRefused)
{
    auto server = StartedServer();
    server->SetMaxRequestBytes(1024);
    Peer announced(server->GetPort());
    // No body follows. The announced 5000 bytes are over the bound of 1024 and have to be enough
    // for the refusal.
    ASSERT_TRUE(announced.Send("POST / HTTP/1.1\r\nContent-Length: 5000\r\n\r\n"));
    EXPECT_EQ(0u, announced.ReadAll().rfind("HTTP/1.1 413", 0));

    // The result of this peer's send is ignored, because the server may refuse and close before it
    // has taken the whole request.
    Peer sent(server->GetPort());
    (void)sent.Send(EchoRequest(std::string(2000, 'a')));
    EXPECT_EQ(0u, sent.ReadAll().rfind("HTTP/1.1 413", 0));

    Peer twoLengths(server->GetPort());
    // Two lengths that differ leave open where the request ends, so it is refused and neither is
    // picked.
    ASSERT_TRUE(twoLengths.Send("POST / HTTP/1.1\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\n"));
    EXPECT_EQ(0u, twoLengths.ReadAll().rfind("HTTP/1.1 400", 0));

    Peer fine(server->GetPort());
    ASSERT_TRUE(fine.Send(EchoRequest("small")));
    EXPECT_TRUE(Answered(fine.ReadAll(), "small"));
}

TEST_F(GssSoapServerTest, ChunkedRequestIsServed)
{
    auto server = StartedServer();
    const std::string envelope = Envelope("<ns:Echo><inText>chunks</inText></ns:Echo>");
    const size_t half = envelope.size() / 2;
    char sizes[2][32];
    // Chunk sizes are written in hexadecimal without a prefix. An envelope of 301 bytes would go
    // out as 150 and 151, that is "96" and "97".
    std::snprintf(sizes[0], sizeof sizes[0], "%zx\r\n", half);
    std::snprintf(sizes[1], sizeof sizes[1], "%zx\r\n", envelope.size() - half);
    Peer peer(server->GetPort());
    ASSERT_TRUE(peer.Send("POST / HTTP/1.1\r\nContent-Type: text/xml\r\nTransfer-Encoding: chunked\r\n\r\n" +
                          std::string(sizes[0]) + envelope.substr(0, half) + "\r\n"));
    // The chunk of size 0 and the empty line after it end the body. The request comes in two
    // sends, so the server has to keep the first half until the rest arrives.
    ASSERT_TRUE(peer.Send(std::string(sizes[1]) + envelope.substr(half) + "\r\n0\r\n\r\n"));
    EXPECT_TRUE(Answered(peer.ReadAll(), "chunks"));
}

TEST_F(GssSoapServerTest, TooManyPeersBeingReadCloseTheIdlest)
{
    auto server = StartedServer();
    server->SetMaxPendingConnections(4);
    std::vector<std::unique_ptr<Peer>> peers;
    for (int i = 0; i < 4; ++i)
    {
        peers.push_back(std::make_unique<Peer>(server->GetPort()));
        // Each sends a byte, so the first is the one idle longest; the
        // answer to an echo orders the server's reading after the send.
        ASSERT_TRUE(peers.back()->Send("P"));
        Peer probe(server->GetPort());
        // Four peers already fill the bound and this probe is a fifth connection, so no echo is
        // sent over it.
        if (i == 3)
            break;
        ASSERT_TRUE(probe.Send(EchoRequest("order")));
        ASSERT_TRUE(Answered(probe.ReadAll(), "order"));
    }
    Peer last(server->GetPort());
    EXPECT_TRUE(peers[0]->WaitClosed());
    // The peer that sent its byte last is not the one given up.
    EXPECT_FALSE(peers[3]->IsClosedNow());
}

TEST_F(GssSoapServerTest, PeerResetWhileAnsweringLeavesTheServerRunning)
{
    auto server = StartedServer();
    {
        Peer gone(server->GetPort());
        ASSERT_TRUE(gone.Send(SlowRequest(1)));
        ASSERT_TRUE(gGate.WaitEntered(1));
        // The call is still inside the gate, so the worker finds the connection gone when it comes
        // to send the answer.
        gone.Reset();
        gGate.Release(1);
    }
    // A new peer that gets its answer shows that the failed send ended neither the process nor the
    // serving of requests.
    Peer next(server->GetPort());
    ASSERT_TRUE(next.Send(EchoRequest("alive")));
    EXPECT_TRUE(Answered(next.ReadAll(), "alive"));
}

// The answer goes out on a non-blocking socket: a peer that never reads a
// large answer holds its worker only for the send bound, and the answer of
// a peer that reads slowly arrives whole.
TEST_F(GssSoapServerTest, APeerThatNeverReadsHoldsItsWorkerOnlyForTheSendBound)
{
    auto server = StartedServer();
    server->SetSendTimeout(300ms);
    // More than the socket buffers of both ends hold.
    const std::string large(12u << 20, 'a');
    Peer stuck(server->GetPort());
    ASSERT_TRUE(stuck.Send(EchoRequest(large)));
    // Its worker takes it, then gives up on it.
    bool taken = false;
    // Waits for the request to be taken first; otherwise the count of 0 looked for next could be
    // the one from before it arrived.
    for (int i = 0; i < 3000 && !taken; ++i, std::this_thread::sleep_for(10ms))
        taken = server->GetBusyWorkerCount() > 0;
    ASSERT_TRUE(taken);
    bool freed = false;
    for (int i = 0; i < 3000 && !freed; ++i, std::this_thread::sleep_for(10ms))
        freed = server->GetBusyWorkerCount() == 0;
    EXPECT_TRUE(freed);
    // Part of the answer may sit in the socket buffers, but without its end it does not count as
    // answered.
    EXPECT_FALSE(Answered(stuck.ReadAll(2s), large));

    server->SetSendTimeout(30s);
    Peer reader(server->GetPort());
    ASSERT_TRUE(reader.Send(EchoRequest(large)));
    EXPECT_TRUE(Answered(reader.ReadAll(), large));
}

TEST_F(GssSoapServerTest, LoopbackHostRefusesOtherLoopbackAddresses)
{
    auto everywhere = StartedServer("");
    auto local = StartedServer("127.0.0.1");
    Peer toAll(everywhere->GetPort(), "127.0.0.2");
    ASSERT_TRUE(toAll.IsConnected());
    ASSERT_TRUE(toAll.Send(EchoRequest("any")));
    EXPECT_TRUE(Answered(toAll.ReadAll(), "any"));
    Peer toLocal(local->GetPort(), "127.0.0.2");
    EXPECT_FALSE(toLocal.IsConnected());
}

TEST_F(GssSoapServerTest, RequestsWaitingPastTheirBoundAreAnswered503AtOnce)
{
    // Ten slow requests hold every worker; the bound is on the ones that
    // wait behind them, by count or by bytes.
    struct Case
    {
        const char* name;
        size_t maxWaiting;
        size_t maxWaitingBytes;
        size_t textBytes;
    };
    // Each case sets one bound low and the other out of reach. In "bytes", one request of a little
    // over 100000 bytes fits into 150000 and a second does not.
    const Case cases[] = {
        {"count", 2, 256u << 20, 10},
        {"bytes", 256, 150000, 100000},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        {
            std::lock_guard<std::mutex> lock(gGate.mLock);
            // SetUp runs once for the whole test, so the second case has to clear the counts of
            // the first itself.
            gGate.mEntered = gGate.mLeft = gGate.mReleases = 0;
        }
        auto server = StartedServer();
        server->SetMaxWaitingRequests(c.maxWaiting);
        server->SetMaxWaitingBytes(c.maxWaitingBytes);
        // One at a time, so that at most one waits while its worker starts.
        std::vector<std::unique_ptr<Peer>> busy;
        for (int i = 0; i < GssSoapServerBase::kGreatestWorkers; ++i)
        {
            busy.push_back(std::make_unique<Peer>(server->GetPort()));
            ASSERT_TRUE(busy.back()->Send(SlowRequest(i)));
            ASSERT_TRUE(gGate.WaitEntered(i + 1));
        }

        const std::string text(c.textBytes, 'w');
        // How many may wait before the next is refused: two by count, one by bytes.
        const int admitted = c.maxWaiting == 2 ? 2 : 1;
        std::vector<std::unique_ptr<Peer>> waiting;
        for (int i = 0; i < admitted; ++i)
        {
            waiting.push_back(std::make_unique<Peer>(server->GetPort()));
            ASSERT_TRUE(waiting.back()->Send(EchoRequest(text)));
        }
        // Running and waiting requests together, since the busy count includes both.
        const int held = GssSoapServerBase::kGreatestWorkers + admitted;
        for (int i = 0; i < 3000 && server->GetBusyWorkerCount() < held; ++i)
            std::this_thread::sleep_for(10ms);
        ASSERT_EQ(held, server->GetBusyWorkerCount());

        // The next one is refused while every worker is still held.
        Peer refused(server->GetPort());
        ASSERT_TRUE(refused.Send(EchoRequest(text)));
        EXPECT_EQ(0u, refused.ReadAll().rfind("HTTP/1.1 503", 0));
        // The refused request was not queued, and no worker had to become free for the 503 to go
        // out.
        EXPECT_EQ(held, server->GetBusyWorkerCount());

        // Once the workers are free the waiting ones are served, and so are
        // later requests.
        gGate.Release(GssSoapServerBase::kGreatestWorkers);
        for (auto& peer : waiting)
            EXPECT_TRUE(Answered(peer->ReadAll(), text));
        Peer later(server->GetPort());
        ASSERT_TRUE(later.Send(EchoRequest(text)));
        EXPECT_TRUE(Answered(later.ReadAll(), text));
    }
}

TEST_F(GssSoapServerTest, RequestsOneAfterAnotherAreServedByTheSameWorker)
{
    auto server = StartedServer();
    const std::string first = ServingThread(*server);
    ASSERT_FALSE(first.empty());
    // Had the worker ended after the first request, a new thread with another id would have served
    // this one.
    EXPECT_EQ(first, ServingThread(*server));
    EXPECT_EQ(first, ServingThread(*server));
}

TEST_F(GssSoapServerTest, StopAndDeletionDoNotWaitForIdleWorkers)
{
    auto server = StartedServer();
    // A linger far longer than the test's bound: only waking the idle
    // workers lets the stop and the deletion return within it.
    server->SetWorkerLinger(std::chrono::hours(1));
    std::vector<std::unique_ptr<Peer>> peers;
    for (int i = 0; i < 3; ++i)
    {
        peers.push_back(std::make_unique<Peer>(server->GetPort()));
        ASSERT_TRUE(peers.back()->Send(SlowRequest(i)));
    }
    // All three calls are inside the gate together, so three separate workers exist and become
    // idle afterwards.
    ASSERT_TRUE(gGate.WaitEntered(3));
    gGate.Release(3);
    for (auto& peer : peers)
        EXPECT_NE(std::string::npos, peer->ReadAll().find("<outTag>"));

    // Shared with the detached thread, which may still be running when the test has given up and
    // left. The server passes to that thread as well, so the end of the test does not delete it a
    // second time.
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> stopped = done->get_future();
    // Detached, so that a stop that hangs fails the test instead of holding it.
    std::thread(
        [done, stopping = server.release()]
        {
            stopping->Stop();
            delete stopping;
            done->set_value();
        })
        .detach();
    EXPECT_EQ(std::future_status::ready, stopped.wait_for(30s));
}
