// The WebSocket client and server against each other and against
// python3-websockets peers, all on 127.0.0.1.

#include "foundation/tests/support/EnvironmentScope.h"
#include "foundation/tests/support/ScratchFolder.h"
#include "network/front/GNFront.h"
#include "network/front/GNIPWorksFactory.h"
#include "network/tests/support/ChildPeer.h"
#include "network/tests/support/NetworkTestSupport.h"
#include "network/websocket/GNWSClientImp.h"
#include "network/websocket/GNWSServerImp.h"

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

using network_test::ChildPeer;
using network_test::PeerScript;
using network_test::Utf8;

namespace
{
// Runs real sockets and judges them by what their callbacks recorded. NewClient and NewServer
// connect the callbacks to a Seen, whose mutex protects the lists shared between the thread that
// runs events and the test. A client is driven on the test's thread by PumpUntil, and a server
// usually by a ServerThread, which has to stop before the server and its Seen are destroyed.
// Python peers report their port or their results as output that the tests read, and that keeps
// the two processes in step.
constexpr int kText = 1;
constexpr int kBinary = 2;
constexpr int kMessageTooLarge = 10040;
// An oversized message is reported with two different numbers: the error event carries 10040, and
// the disconnected event carries this WebSocket close status.
constexpr int kCloseTooBig = 1009;
constexpr int kOneMiB = 1024 * 1024;
// A limit for failure, not a delay: the waits below end as soon as their condition holds.
constexpr auto kBound = std::chrono::seconds(30);

std::string Bytes(const GBuffer& buffer)
{
    return std::string(buffer.GetData() != nullptr ? buffer.GetData() : "",
                       static_cast<size_t>(buffer.GetLength()));
}

// Passes the length explicitly, because the binary test message begins with a zero byte.
GBuffer Buffer(const std::string& bytes)
{
    return GBuffer(bytes.data(), static_cast<int>(bytes.size()));
}

// Processes the object's events until the condition holds, at most the bound.
template <class Imp> bool PumpUntil(Imp& imp, const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + kBound;
    // The condition is tested before the first DoEvents, so a condition that already holds returns
    // true without processing anything. The steady clock keeps the deadline unaffected by changes
    // of the system time.
    while (!done())
    {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        imp.DoEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// What a client or server callback saw; shared with the thread that runs it.
struct Seen
{
    // Guards the four lists below. Callbacks and tests reach them through Get, never directly.
    std::mutex mMutex;
    std::vector<std::string> mMessages;
    std::vector<int> mErrors;
    std::vector<int> mDisconnects;
    std::vector<int> mConnections;

    // Runs the given function under the lock. The auto return type drops references, so what comes
    // back is a copy that stays valid after the lock is released. The mutex is not recursive, so
    // the function must not call Get on the same object.
    template <class Read> auto Get(Read&& read)
    {
        std::lock_guard<std::mutex> guard(mMutex);
        return read(*this);
    }
};

// Runs the server's events on a thread of its own until Stop.
class ServerThread
{
public:
    explicit ServerThread(GNWSServerImp& server) : mServer(server), mThread([this] { Run(); }) {}
    ~ServerThread() { Stop(); }

    // One StopEventLoop call is not enough: Run may have tested mStop but not yet entered
    // RunEventLoop, and a stop without a running loop has no effect. The call is therefore
    // repeated until Run reports that it has finished. A second Stop, as from the destructor after
    // an explicit call, finds mFinished set and the thread already joined, and does nothing.
    void Stop()
    {
        mStop = true;
        while (!mFinished)
        {
            mServer.StopEventLoop();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (mThread.joinable())
            mThread.join();
    }

private:
    void Run()
    {
        while (!mStop)
        {
            // Without connections RunEventLoop returns at once, so DoEvents is what lets a first
            // connection in. The short sleep keeps this idle phase from spinning.
            mServer.RunEventLoop();
            mServer.DoEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Set after the last use of the server, so Stop keeps calling StopEventLoop for as long as
        // a loop could still be entered.
        mFinished = true;
    }

    GNWSServerImp& mServer;
    std::atomic<bool> mStop{false};
    std::atomic<bool> mFinished{false};
    // Declared last on purpose: members are initialised in declaration order, so both flags have
    // their values before the new thread reads them.
    std::thread mThread;
};

class WebSocketTest : public ::testing::Test
{
protected:
    // The cast is needed because NewWSClient and NewWSServer are called on the concrete factory.
    // EXPECT is used since gtest's ASSERT macros cannot appear in a function that returns a value.
    GNIPWorksFactory& Factory()
    {
        auto* factory = dynamic_cast<GNIPWorksFactory*>(GNGetFactory());
        EXPECT_NE(nullptr, factory);
        return *factory;
    }

    // The callbacks hold a reference to seen, so the Seen must outlive the client; the tests
    // declare it first for that reason. No connected function is set here, and a test that cares
    // about that event installs its own.
    std::unique_ptr<GNWSClientImp> NewClient(Seen& seen)
    {
        std::unique_ptr<GNWSClientImp> client(Factory().NewWSClient(0));
        client->SetMessageFunction(
            [&seen](const GBuffer& message)
            {
                seen.Get(
                    [&](Seen& s)
                    {
                        s.mMessages.push_back(Bytes(message));
                        return 0;
                    });
            });
        client->SetErrorFunction(
            [&seen](int code, const GString&)
            {
                seen.Get(
                    [&](Seen& s)
                    {
                        s.mErrors.push_back(code);
                        return 0;
                    });
            });
        client->SetDisconnectedFunction(
            [&seen](int status, const GString&)
            {
                seen.Get(
                    [&](Seen& s)
                    {
                        s.mDisconnects.push_back(status);
                        return 0;
                    });
            });
        return client;
    }

    // Works like NewClient, with connection ids recorded as well. The callbacks are installed
    // before Listen, so no early connection can go unrecorded.
    std::unique_ptr<GNWSServerImp> NewServer(Seen& seen)
    {
        std::unique_ptr<GNWSServerImp> server(Factory().NewWSServer(0));
        server->SetConnectedFunction(
            [&seen](int id)
            {
                seen.Get(
                    [&](Seen& s)
                    {
                        s.mConnections.push_back(id);
                        return 0;
                    });
            });
        server->SetMessageFunction(
            [&seen](const GBuffer& message)
            {
                seen.Get(
                    [&](Seen& s)
                    {
                        s.mMessages.push_back(Bytes(message));
                        return 0;
                    });
            });
        server->SetErrorFunction(
            [&seen](int code, const GString&)
            {
                seen.Get(
                    [&](Seen& s)
                    {
                        s.mErrors.push_back(code);
                        return 0;
                    });
            });
        server->SetDisconnectedFunction(
            [&seen](int status, const GString&)
            {
                seen.Get(
                    [&](Seen& s)
                    {
                        s.mDisconnects.push_back(status);
                        return 0;
                    });
            });
        // Port 0 lets the system choose a free port, which the tests then read with GetLocalPort.
        // Fixed ports could collide with other processes.
        EXPECT_TRUE(server->Listen(GString("127.0.0.1"), 0)) << Utf8(server->GetMessages());
        return server;
    }

    // Takes the list as a pointer to member, so the size is read inside the lock.
    static size_t Count(Seen& seen, std::vector<std::string> Seen::*which)
    {
        return seen.Get([&](Seen& s) { return (s.*which).size(); });
    }

    static std::string Url(int port) { return "ws://127.0.0.1:" + std::to_string(port) + "/"; }

    network_test::NetworkScope mNetwork;
};

// Starts one Python echo peer for each test. mEcho is declared before mPort because the port is
// read from the running peer, and a port of 0 means that none was obtained, so the tests assert on
// it first. The base class members are built earlier and destroyed later than the peer.
class PythonEchoTest : public WebSocketTest
{
protected:
    ChildPeer mEcho{{network_test::kPython, PeerScript("ws_peer.py"), "server"}};
    int mPort = mEcho.ReadPort();
};

TEST_F(PythonEchoTest, ClientExchangesWholeMessages)
{
    ASSERT_NE(0, mPort);
    Seen seen;
    std::unique_ptr<GNWSClientImp> client = NewClient(seen);
    // Starts at -1, so the 0 expected below proves that the callback ran. It is checked without
    // pumping, which means the event has to arrive before Connect returns.
    int connectedStatus = -1;
    client->SetConnectedFunction([&](int status, const GString&) { connectedStatus = status; });
    ASSERT_TRUE(client->Connect(GString(Url(mPort).c_str()))) << Utf8(client->GetMessages());
    EXPECT_EQ(0, connectedStatus);
    EXPECT_TRUE(client->IsConnected());

    // Holds each byte value once, including zero and bytes that are not valid UTF-8, and is
    // therefore sent as binary.
    std::string binary(256, '\0');
    for (int i = 0; i < 256; ++i)
        binary[static_cast<size_t>(i)] = static_cast<char>(i);
    std::string large(kOneMiB, 'm');
    // A single different byte makes the position matter: pieces of the message joined in the wrong
    // order would no longer compare equal.
    large[12345] = 'X';
    const std::vector<std::pair<std::string, int>> sent = {
        {"hello", kText}, {binary, kBinary}, {large, kBinary}};
    for (const auto& [bytes, type] : sent)
    {
        ASSERT_TRUE(client->Send(Buffer(bytes), type)) << Utf8(client->GetMessages());
        EXPECT_EQ("", Utf8(client->GetMessages()));
    }
    // Three fragments reach the message function once, joined.
    ASSERT_TRUE(client->Send(Buffer("fragments"), kText));
    // Three echoes plus the joined answer make four. Waiting for at least four lets the exact
    // count below catch a surplus message instead of timing out on it.
    ASSERT_TRUE(PumpUntil(*client, [&] { return Count(seen, &Seen::mMessages) >= 4; }));
    seen.Get(
        [&](Seen& s)
        {
            EXPECT_EQ(4u, s.mMessages.size());
            // Both limits are needed, since a failed count does not stop the test and the list may
            // be shorter than sent. The comparison uses EXPECT_TRUE to keep a mismatch from
            // printing a megabyte of data.
            for (size_t i = 0; i < sent.size() && i < s.mMessages.size(); ++i)
                EXPECT_TRUE(sent[i].first == s.mMessages[i]) << "message " << i;
            EXPECT_EQ("one-two-three", s.mMessages.back());
            return 0;
        });

    // Only text and binary messages can be sent.
    EXPECT_FALSE(client->Send(Buffer("x"), 9));
    EXPECT_NE(std::string::npos, Utf8(client->GetMessages()).find("Unsupported message type"));

    EXPECT_TRUE(client->Disconnect());
    EXPECT_FALSE(client->IsConnected());
}

TEST_F(PythonEchoTest, OversizedMessageClosesTheConnectionWith1009)
{
    ASSERT_NE(0, mPort);
    Seen seen;
    std::unique_ptr<GNWSClientImp> client = NewClient(seen);
    ASSERT_TRUE(client->Connect(GString(Url(mPort).c_str())));
    // The word "big" makes the peer answer with a message over the client's limit, so it is the
    // receiving side that is tested here.
    ASSERT_TRUE(client->Send(Buffer("big"), kText));
    // The connection reads as closed a moment before its events arrive.
    ASSERT_TRUE(PumpUntil(
        *client,
        [&] { return !client->IsConnected() && seen.Get([](Seen& s) { return !s.mDisconnects.empty(); }); }));
    seen.Get(
        [&](Seen& s)
        {
            EXPECT_TRUE(s.mMessages.empty());
            // Comparing whole vectors checks the count along with the code: a second error or
            // disconnected event would fail too.
            EXPECT_EQ(std::vector<int>{kMessageTooLarge}, s.mErrors);
            EXPECT_EQ(std::vector<int>{kCloseTooBig}, s.mDisconnects);
            return 0;
        });
    EXPECT_EQ("Message too large", Utf8(client->GetMessages()));
}

TEST_F(PythonEchoTest, WithoutMessageFunctionNothingIsDelivered)
{
    ASSERT_NE(0, mPort);
    Seen seen;
    std::unique_ptr<GNWSClientImp> client = NewClient(seen);
    // An empty function replaces the recorder that NewClient installed.
    client->SetMessageFunction(GNWSClientImp::MessageFunction());
    ASSERT_TRUE(client->Connect(GString(Url(mPort).c_str())));
    ASSERT_TRUE(client->Send(Buffer("fragments"), kText));
    ASSERT_TRUE(client->Send(Buffer("big"), kText));
    // The oversized message ends the connection after the fragments came.
    ASSERT_TRUE(PumpUntil(*client, [&] { return !client->IsConnected(); }));
    EXPECT_EQ(0u, Count(seen, &Seen::mMessages));
}

TEST_F(PythonEchoTest, EventLoopRunsUntilStoppedFromAnotherThread)
{
    ASSERT_NE(0, mPort);
    Seen seen;
    std::unique_ptr<GNWSClientImp> client = NewClient(seen);
    // Not connected: the loop returns at once and is not running afterwards.
    client->RunEventLoop();
    // StopEventLoop returns false when no loop is running, which the retry loop below relies on.
    EXPECT_FALSE(client->StopEventLoop());

    ASSERT_TRUE(client->Connect(GString(Url(mPort).c_str())));
    std::atomic<bool> ended{false};
    std::thread loop(
        [&]
        {
            client->RunEventLoop();
            ended = true;
        });
    const auto deadline = std::chrono::steady_clock::now() + kBound;
    bool stopped = false;
    // The new thread may not have entered its loop yet, so the stop is repeated until it returns
    // true, which tells that a running loop was reached.
    while (!stopped && std::chrono::steady_clock::now() < deadline)
    {
        stopped = client->StopEventLoop();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    loop.join();
    EXPECT_TRUE(stopped);
    EXPECT_TRUE(ended);
    // Stopping the loop must leave the connection open; the two are independent.
    EXPECT_TRUE(client->IsConnected());
    EXPECT_FALSE(client->StopEventLoop());
}

TEST_F(PythonEchoTest, RefusedConnectionIsReportedAndClearedByTheNextCall)
{
    ASSERT_NE(0, mPort);
    // A bound socket that does not listen refuses connections.
    const int blocker = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The address has port 0, so the system assigns one and getsockname reads it back. Keeping the
    // socket open until after the attempt reserves the port, so nothing else can start listening
    // there.
    ASSERT_EQ(0, bind(blocker, reinterpret_cast<sockaddr*>(&address), sizeof address));
    socklen_t size = sizeof address;
    getsockname(blocker, reinterpret_cast<sockaddr*>(&address), &size);

    Seen seen;
    std::unique_ptr<GNWSClientImp> client = NewClient(seen);
    EXPECT_FALSE(client->Connect(GString(Url(ntohs(address.sin_port)).c_str())));
    const std::string messages = Utf8(client->GetMessages());
    // Compares the last 18 characters, the length of "Connection refused", because other text may
    // come before it. The minimum keeps the subtraction from wrapping on a shorter text: with 5
    // characters the start is 5 - 5 = 0.
    EXPECT_EQ("Connection refused", messages.substr(messages.size() - std::min<size_t>(messages.size(), 18)));
    close(blocker);

    // A second failure, this time for a URL that is not a WebSocket one, comes right before the
    // successful Connect, whose messages must then be empty.
    EXPECT_FALSE(client->Connect(GString("http://127.0.0.1/")));
    ASSERT_TRUE(client->Connect(GString(Url(mPort).c_str())));
    EXPECT_TRUE(client->Send(Buffer("ok"), kText));
    EXPECT_EQ("", Utf8(client->GetMessages()));
}

TEST_F(PythonEchoTest, ProxyCarriesTheClientWithBasicCredentials)
{
    ASSERT_NE(0, mPort);
    // The proxy peer receives the user name and password it should accept as arguments.
    ChildPeer proxy({network_test::kPython, PeerScript("connect_proxy.py"), "proxy-user", "proxy-pass"});
    const int proxyPort = proxy.ReadPort();
    ASSERT_NE(0, proxyPort);

    Seen seen;
    std::unique_ptr<GNWSClientImp> client = NewClient(seen);
    // With the wrong password the proxy's HTTP status 407 has to show up in the messages, which
    // proves that the attempt went through the proxy and not directly to the echo peer.
    client->SetProxy(GString("127.0.0.1"), GString("proxy-user"), GString("wrong"), proxyPort);
    EXPECT_FALSE(client->Connect(GString(Url(mPort).c_str())));
    EXPECT_NE(std::string::npos, Utf8(client->GetMessages()).find("407"));

    // The same client is used again, so new settings must replace the old ones and the failed
    // attempt must not block a later one.
    client->SetProxy(GString("127.0.0.1"), GString("proxy-user"), GString("proxy-pass"), proxyPort);
    ASSERT_TRUE(client->Connect(GString(Url(mPort).c_str()))) << Utf8(client->GetMessages());
    ASSERT_TRUE(client->Send(Buffer("through the proxy"), kText));
    ASSERT_TRUE(PumpUntil(*client, [&] { return Count(seen, &Seen::mMessages) == 1; }));
    EXPECT_EQ("through the proxy", seen.Get([](Seen& s) { return s.mMessages[0]; }));
}

TEST_F(WebSocketTest, SecureConnectionIsVerified)
{
    ScratchFolder scratch;
    auto makeCertificate = [&](const std::string& name)
    {
        // The URL names an IP address, so the certificate lists it as a subject alternative name.
        // The -nodes option leaves the key unencrypted, so the peer can load it without a pass
        // phrase.
        const std::string command = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 "
                                    "-addext subjectAltName=IP:127.0.0.1 -keyout " +
                                    scratch / (name + ".key") + " -out " + scratch / (name + ".pem") +
                                    " 2>/dev/null";
        return std::system(command.c_str()) == 0;
    };
    ASSERT_TRUE(makeCertificate("server"));
    ASSERT_TRUE(makeCertificate("other"));
    ChildPeer echo({network_test::kPython, PeerScript("ws_peer.py"), "server", scratch / "server.pem",
                    scratch / "server.key"});
    const int port = echo.ReadPort();
    ASSERT_NE(0, port);
    const GString url(("wss://127.0.0.1:" + std::to_string(port) + "/").c_str());
    // Points OpenSSL's certificate folder at the scratch folder. OpenSSL looks there for files
    // named by subject hash, which these are not, so trust depends on SSL_CERT_FILE, set
    // separately in the two blocks below.
    EnvironmentScope noFolder("SSL_CERT_DIR", scratch.Path());

    Seen seen;
    {
        EnvironmentScope trust("SSL_CERT_FILE", scratch / "server.pem");
        std::unique_ptr<GNWSClientImp> client = NewClient(seen);
        ASSERT_TRUE(client->Connect(url)) << Utf8(client->GetMessages());
        EXPECT_EQ("", Utf8(client->GetMessages()));
        ASSERT_TRUE(client->Send(Buffer("secure"), kText));
        ASSERT_TRUE(PumpUntil(*client, [&] { return Count(seen, &Seen::mMessages) == 1; }));
    }
    {
        // This certificate has the same subject and address as the peer's but a different key. A
        // client that compared names alone would connect here.
        EnvironmentScope untrusted("SSL_CERT_FILE", scratch / "other.pem");
        std::unique_ptr<GNWSClientImp> client = NewClient(seen);
        EXPECT_FALSE(client->Connect(url));
        const std::string messages = Utf8(client->GetMessages());
        EXPECT_NE(std::string::npos, messages.find("self-signed certificate")) << messages;
        EXPECT_FALSE(client->IsConnected());
    }
}

TEST_F(WebSocketTest, ServerAnswersThePythonClient)
{
    Seen seen;
    std::unique_ptr<GNWSServerImp> server = NewServer(seen);
    // Echo from the server's own thread, to the connection last opened.
    std::atomic<int> lastId{0};
    GNWSServerImp* raw = server.get();
    // Replaces the recorder from NewServer, so mConnections stays empty in this test. The id is
    // kept because Send needs it to address the reply. Both functions are swapped before the
    // server thread starts.
    server->SetConnectedFunction([&](int id) { lastId = id; });
    server->SetMessageFunction(
        [&, raw](const GBuffer& message)
        {
            seen.Get(
                [&](Seen& s)
                {
                    s.mMessages.push_back(Bytes(message));
                    return 0;
                });
            // Sent after Get has returned, so the lock is not held during network work. The reply
            // is always binary, which is why the peer's lines below start with that word even for
            // text it sent.
            raw->Send(lastId, message, kBinary);
        });
    ServerThread thread(*server);
    ChildPeer client(
        {network_test::kPython, PeerScript("ws_peer.py"), "client", Url(server->GetLocalPort())});
    EXPECT_EQ("binary 5 hello", client.ReadLine().value_or("none"));
    // The first ten characters are compared, which covers the type and the length but not the 256
    // raw bytes that the peer may print after them.
    EXPECT_EQ("binary 256", client.ReadLine().value_or("none").substr(0, 10));
    EXPECT_EQ("binary 16 alpha-beta-gamma", client.ReadLine().value_or("none"));
    EXPECT_EQ(0, client.Wait());
    // Stopping first ends the callbacks, so the list is final when it is checked.
    thread.Stop();
    seen.Get(
        [](Seen& s)
        {
            EXPECT_EQ(3u, s.mMessages.size());
            if (s.mMessages.size() == 3)
            {
                EXPECT_EQ("alpha-beta-gamma", s.mMessages[2]);
            }
            return 0;
        });
}

TEST_F(WebSocketTest, ServerClosesAnOversizedMessageWith1009)
{
    Seen seen;
    std::unique_ptr<GNWSServerImp> server = NewServer(seen);
    ServerThread thread(*server);
    ChildPeer client(
        {network_test::kPython, PeerScript("ws_peer.py"), "bigclient", Url(server->GetLocalPort())});
    // The close status is checked from the far side, as the peer received it; the server's own
    // error event is checked below.
    EXPECT_EQ("closed 1009", client.ReadLine().value_or("none"));
    client.Wait();
    thread.Stop();
    seen.Get(
        [](Seen& s)
        {
            EXPECT_TRUE(s.mMessages.empty());
            EXPECT_EQ(std::vector<int>{kMessageTooLarge}, s.mErrors);
            return 0;
        });
}

TEST_F(WebSocketTest, InterleavedMessagesOfTwoClientsStayApart)
{
    Seen serverSeen;
    std::unique_ptr<GNWSServerImp> server = NewServer(serverSeen);
    ServerThread thread(*server);
    const std::string url = Url(server->GetLocalPort());
    constexpr int kMessagesEach = 4;
    // Each sender has its own client and Seen, so the server is the one object the two threads
    // share. The first failure ends the sending and skips Disconnect, and ok reports it to the
    // test.
    auto sendFrom = [&](char fill, bool& ok)
    {
        Seen seen;
        std::unique_ptr<GNWSClientImp> client = NewClient(seen);
        ok = client->Connect(GString(url.c_str()));
        for (int i = 0; ok && i < kMessagesEach; ++i)
            ok = client->Send(Buffer(std::string(kOneMiB, fill)), kBinary);
        ok = ok && client->Disconnect();
    };
    bool okA = false;
    bool okB = false;
    std::thread a([&] { sendFrom('a', okA); });
    std::thread b([&] { sendFrom('b', okB); });
    a.join();
    b.join();
    EXPECT_TRUE(okA);
    EXPECT_TRUE(okB);
    const auto deadline = std::chrono::steady_clock::now() + kBound;
    // Polls the count without PumpUntil, because the server's events already run on the
    // ServerThread and should not be processed from here as well. The total expected is 2 * 4 = 8.
    while (Count(serverSeen, &Seen::mMessages) < 2 * kMessagesEach &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    thread.Stop();
    serverSeen.Get(
        [&](Seen& s)
        {
            EXPECT_EQ(static_cast<size_t>(2 * kMessagesEach), s.mMessages.size());
            // A message of 1 MiB is long enough to arrive in pieces, so the two connections can
            // overlap. If their buffers were mixed, a message would hold both letters or have the
            // wrong length and equal neither string.
            for (const std::string& message : s.mMessages)
                EXPECT_TRUE(message == std::string(kOneMiB, 'a') || message == std::string(kOneMiB, 'b'));
            return 0;
        });
}

TEST_F(WebSocketTest, DisconnectOneConnectionAndTheLoopEndsWithTheLast)
{
    Seen serverSeen;
    std::unique_ptr<GNWSServerImp> server = NewServer(serverSeen);
    const std::string url = Url(server->GetLocalPort());
    // Server loop ends at once without connections.
    server->RunEventLoop();
    EXPECT_FALSE(server->StopEventLoop());

    Seen seenA;
    Seen seenB;
    std::unique_ptr<GNWSClientImp> clientA = NewClient(seenA);
    std::unique_ptr<GNWSClientImp> clientB = NewClient(seenB);
    bool connectedA = false;
    bool connectedB = false;
    // Connect waits for the handshake, and the server answers it just while this test's thread
    // pumps events. Both on one thread would wait for each other, so the clients connect from a
    // second one.
    std::thread connector(
        [&]
        {
            connectedA = clientA->Connect(GString(url.c_str()));
            connectedB = clientB->Connect(GString(url.c_str()));
        });
    const bool both = PumpUntil(
        *server, [&] { return serverSeen.Get([](Seen& s) { return s.mConnections.size(); }) == 2; });
    // Joined before the assertions, because a failing ASSERT returns from the test and destroying
    // a thread that is still joinable terminates the process.
    connector.join();
    ASSERT_TRUE(both);
    ASSERT_TRUE(connectedA && connectedB);
    // Client A has finished connecting before B starts, so the first id is taken to be A's and the
    // second B's in the checks that follow.
    const std::vector<int> ids = serverSeen.Get([](Seen& s) { return s.mConnections; });
    ASSERT_NE(ids[0], ids[1]);

    EXPECT_TRUE(server->Disconnect(ids[0]));
    EXPECT_FALSE(server->IsConnected(ids[0]));
    EXPECT_TRUE(server->IsConnected(ids[1]));
    // The id is no longer known after the first call, so disconnecting it again reports false.
    EXPECT_FALSE(server->Disconnect(ids[0]));
    // The server has closed its side already, but client A learns of it by processing its own
    // events.
    ASSERT_TRUE(PumpUntil(*clientA, [&] { return !clientA->IsConnected(); }));
    EXPECT_TRUE(clientB->IsConnected());

    // The loop ends by itself once the last client has gone.
    std::thread closer([&] { clientB->Disconnect(); });
    std::atomic<bool> loopEnded{false};
    // Turns a loop that never ends into a failed time check: past the bound it stops the loop so
    // that the test can go on.
    std::thread watchdog(
        [&]
        {
            const auto deadline = std::chrono::steady_clock::now() + kBound;
            while (!loopEnded && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (!loopEnded)
                server->StopEventLoop();
        });
    const auto started = std::chrono::steady_clock::now();
    server->RunEventLoop();
    // Set before the join; otherwise the watchdog would keep waiting until its deadline although
    // the loop has ended.
    loopEnded = true;
    watchdog.join();
    closer.join();
    EXPECT_LT(std::chrono::steady_clock::now() - started, kBound);
    EXPECT_FALSE(server->IsConnected(ids[1]));
}
} // namespace
