// Desktop clients behind distinct loopback addresses against the running
// program: silent callbacks of one address leave the workers to the others,
// many users behind one address leave its registered client alone, and a
// client whose ping failed stays registered without pushes.

#include "e2e/support/RunningServer.h"
#include "e2e/support/SyncRequests.h"
#include "foundation/tests/support/ScratchFolder.h"
#include "protocol/testsupport/LoopbackHttp.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Plays several desktop machines on one host by binding sockets to different 127.0.0.x addresses.
// PostFrom sends a request from a chosen address, while an AddressedCallback listens on the same
// address and, on its own thread, takes the calls the server makes back during registration. Tests
// compare three views of the same events: the answers, the operations or connections the callback
// recorded, and the server's log. The callback's records are shared between its thread and the
// test, under a mutex.
constexpr int kWait = soaptest::kWaitMilliseconds;
const char kCallbackURI[] = "http://www.velmora.com/QCClientSynchronize";

sockaddr_in Address(const std::string& host, int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    ::inet_pton(AF_INET, host.c_str(), &address.sin_addr);
    return address;
}

// One synchronisation request sent from the source address; the whole
// answer, empty when none came.
std::string PostFrom(const std::string& source, int port, const std::string& body)
{
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Port 0 lets the system pick a free port; only the address matters, as it is what the server
    // sees as its peer.
    const sockaddr_in from = Address(source, 0);
    const sockaddr_in to = Address("127.0.0.1", port);
    if (s < 0 || ::bind(s, reinterpret_cast<const sockaddr*>(&from), sizeof from) != 0 ||
        ::connect(s, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0)
    {
        soaptest::CloseSocket(s);
        return "";
    }
    soaptest::SendAll(s, soaptest::MakeSoapRequest(body, e2e::kSyncURI, e2e::kSyncPrefix));
    // The end of the answer is the server closing the connection, so no length is parsed here.
    std::string answer = soaptest::ReceiveUntilClosed(s, kWait);
    soaptest::CloseSocket(s);
    return answer;
}

// A desktop client's callback service on its own loopback address. It
// answers Ping with Pong or NoAnswer and Update with success, or, silent,
// takes each request and keeps the connection without an answer.
class AddressedCallback
{
public:
    // The first two modes differ only in the reply to Ping; kSilent holds back the reply to Update
    // as well.
    enum Mode
    {
        kPong,
        kNoAnswer,
        kSilent
    };

    AddressedCallback(const std::string& host, Mode mode) : mMode(mode)
    {
        // The socket listens before the constructor returns, so a client can be registered with
        // its port at once. The port stays 0 if any of these steps fails.
        mSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_in address = Address(host, 0);
        if (mSocket >= 0 &&
            ::bind(mSocket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
            ::listen(mSocket, 16) == 0)
            mPort = soaptest::GetSocketPort(mSocket);
        mThread = std::thread([this] { Serve(); });
    }

    ~AddressedCallback()
    {
        // An idle Serve notices the flag within its 20 ms poll. The join comes before the sockets
        // are closed, and after it mHeld can be read without the lock.
        mStop = true;
        mThread.join();
        for (const int connection : mHeld)
            soaptest::CloseSocket(connection);
        soaptest::CloseSocket(mSocket);
    }

    int GetPort() const { return mPort; }

    // The operations received so far: "Ping", "Update".
    std::vector<std::string> GetOperations()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mOperations;
    }

    size_t CountHeld()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mHeld.size();
    }

    // False when the server closed any connection held without an answer.
    bool AreHeldOpen()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        for (const int connection : mHeld)
        {
            // The request was already read in full, so a quiet connection has no event and poll
            // returns 0 at once. A close by the server raises POLLIN or POLLRDHUP.
            pollfd entry{connection, POLLIN | POLLRDHUP, 0};
            if (::poll(&entry, 1, 0) != 0)
                return false;
        }
        return true;
    }

    bool WaitForHeld(size_t count)
    {
        // The lock is taken afresh for each look, inside CountHeld, so that Serve can add
        // connections during the 10 ms pauses.
        for (int waited = 0; waited < kWait; waited += 10)
        {
            if (CountHeld() >= count)
                return true;
            ::poll(nullptr, 0, 10);
        }
        return false;
    }

private:
    void Serve()
    {
        while (!mStop)
        {
            pollfd entry{mSocket, POLLIN, 0};
            if (::poll(&entry, 1, 20) <= 0)
                continue;
            const int connection = ::accept4(mSocket, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0)
                continue;
            // Read before the lock is taken, so a slow request does not block a test that asks for
            // the counts.
            const std::string body =
                soaptest::GetSoapBodyContent(soaptest::ReceiveHttpMessage(connection, kWait));
            // Whatever is not a Ping counts as an Update, even an empty body.
            const std::string operation = body.find(":Ping") != std::string::npos ? "Ping" : "Update";
            std::lock_guard<std::mutex> lock(mMutex);
            mOperations.push_back(operation);
            if (mMode == kSilent)
            {
                // The descriptor now belongs to mHeld and stays open until the destructor, which
                // leaves the server waiting for its answer.
                mHeld.push_back(connection);
                continue;
            }
            const std::string answer =
                operation == "Update"
                    ? "<GCVCC:UpdateResponse><outResult>0</outResult></GCVCC:UpdateResponse>"
                : mMode == kPong
                    ? "<GCVCC:PingResponse><outPong>eControl-Pong</outPong></GCVCC:PingResponse>"
                    : "<GCVCC:PingResponse><outPong>eControl-NoAnswer</outPong></GCVCC:PingResponse>";
            soaptest::SendAll(connection, soaptest::MakeSoapAnswer(answer, kCallbackURI, "GCVCC"));
            soaptest::CloseSocket(connection);
        }
    }

    Mode mMode;
    int mSocket = -1;
    int mPort = 0;
    std::atomic<bool> mStop{false};
    std::mutex mMutex;
    std::vector<std::string> mOperations;
    std::vector<int> mHeld;
    std::thread mThread;
};

e2e::ClientIdentity Client(const std::string& user, const AddressedCallback& callback)
{
    e2e::ClientIdentity client;
    client.mUser = user;
    client.mPort = callback.GetPort();
    return client;
}

class TrackerPeersTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(mServer.Start()) << mServer.GetOutput(); }

    std::string Post(const std::string& source, const std::string& body)
    {
        return soaptest::GetSoapBodyContent(PostFrom(source, mServer.GetSyncPort(), body));
    }

    ScratchFolder mFolder;
    e2e::RunningServer mServer{{mFolder.Path(), -1, {}}};
};

TEST_F(TrackerPeersTest, SilentCallbacksOfOneAddressLeaveTheWorkersToOthers)
{
    // Outlives the futures declared after it: those from std::async wait for their threads when
    // destroyed, and the threads still use this object.
    AddressedCallback silent("127.0.0.2", AddressedCallback::kSilent);
    std::vector<std::future<std::string>> registrations;
    // Each registration blocks until answered, so each needs a thread of its own. The index is
    // captured by value because the loop goes on changing it.
    for (int i = 0; i < 10; ++i)
        registrations.push_back(std::async(
            std::launch::async,
            [&, i] {
                return Post("127.0.0.2", e2e::RegisterClientBody(Client("user" + std::to_string(i), silent)));
            }));
    // The operation's name is one piece of its log line; other threads'
    // pieces may come between the rest.
    size_t offset = 0;
    ASSERT_TRUE(mServer.WaitForOutputCount("RegisterClient", 10, offset)) << mServer.GetOutput();
    ASSERT_TRUE(silent.WaitForHeld(2));

    const std::string version = Post("127.0.0.3", "<GCVC:GetVersion></GCVC:GetVersion>");
    EXPECT_EQ(e2e::ElementText(version, "mMinor"), "2") << version;
    // Had a ping timed out first, a freed worker could have answered GetVersion and the test would
    // prove nothing.
    EXPECT_TRUE(silent.AreHeldOpen()) << "GetVersion was answered only once pings had given up";
    // WaitForHeld accepts more than two, so the exact limit is checked here.
    EXPECT_EQ(silent.CountHeld(), 2u);

    for (std::future<std::string>& registration : registrations)
    {
        const std::string answer = registration.get();
        EXPECT_EQ(e2e::ElementText(answer, "mBool"), "false") << answer;
        // Finding the text at position 0 makes this a prefix test. The two pinged clients and the
        // eight that were not get the same error.
        EXPECT_EQ(e2e::ElementText(answer, "mLngError").rfind("s 15000013 ", 0), 0u) << answer;
    }
    // Counts from the start of the output again: ten registrations less two pings under way leave
    // eight such lines.
    offset = 0;
    EXPECT_TRUE(mServer.WaitForOutputCount(
        " GCVTConnectionTracker: 2 pings to 127.0.0.2 under way, not pinging user", 8, offset))
        << mServer.GetOutput();
}

TEST_F(TrackerPeersTest, ManyUsersBehindOneAddressLeaveItsClientRegistered)
{
    AddressedCallback desk("127.0.0.4", AddressedCallback::kPong);
    const e2e::ClientIdentity anna = Client("anna", desk);
    const std::string registered = Post("127.0.0.4", e2e::RegisterClientBody(anna));
    ASSERT_EQ(e2e::ElementText(registered, "mBool"), "true") << registered;

    // None of these 300 users registers; they only list files from anna's address. Her status
    // afterwards shows whether they displaced her.
    for (int i = 0; i < 300; ++i)
        ASSERT_NE(Post("127.0.0.4", e2e::ListFilesBody("user" + std::to_string(i), {})), "") << i;
    const std::string status = Post("127.0.0.4", e2e::CheckStatusBody(anna));
    EXPECT_EQ(e2e::ElementText(status, "outResult"), "eCheckStatus-Ok") << status;
}

TEST_F(TrackerPeersTest, AClientWhosePingFailedStaysRegisteredAndGetsNoPush)
{
    AddressedCallback desk("127.0.0.5", AddressedCallback::kNoAnswer);
    const e2e::ClientIdentity anna = Client("anna", desk);
    const std::string registered = Post("127.0.0.5", e2e::RegisterClientBody(anna));
    // The answer says false, yet the status and subscription below must succeed: the failed ping
    // does not remove the client.
    EXPECT_EQ(e2e::ElementText(registered, "mBool"), "false") << registered;

    const std::string status = Post("127.0.0.5", e2e::CheckStatusBody(anna));
    EXPECT_EQ(e2e::ElementText(status, "outResult"), "eCheckStatus-Ok") << status;
    const std::string subscribed = Post("127.0.0.5", e2e::SubscribeBody(anna, "eFileType-VAL", {}));
    EXPECT_EQ(e2e::ElementText(subscribed, "mBool"), "true") << subscribed;

    EXPECT_TRUE(mServer.WaitForOutput(" GCVTConnectionTracker: anna(http://127.0.0.1:" +
                                      std::to_string(desk.GetPort()) + ", Desk): connected "))
        << mServer.GetOutput();
    // Waiting for this line first matters: an empty record of updates means something only once
    // the server has decided about the push.
    EXPECT_TRUE(mServer.WaitForOutput(" is not connected, no update sent\n")) << mServer.GetOutput();
    EXPECT_EQ(desk.GetOperations(), std::vector<std::string>{"Ping"});
}
} // namespace
