// Who the management server takes a caller for: the owner of the peer's
// socket counts only while the peer holds it open and connected. A peer
// that has closed its end leaves a socket that reports user 0, and one that
// sent its request corked and closed at once must not pass for root.

#include "foundation/core/GBasicFramework.h"
#include "protocol/testsupport/LoopbackHttp.h"
#include "server/net/platform/PLinuxPeerCredentials.h"
#include "server/soap/GCVTAppSoapServer.h"

#include "foundation/tests/support/DumpTestSupport.h"
#include "foundation/tests/support/ScratchFolder.h"
#include "support/PortHolder.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

#include <arpa/inet.h>
#include <grp.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

namespace
{
// Must not be 0: the tests tell this user from root and from a variable left at its start value.
constexpr uid_t kNobody = 65534;
// How the request and the close meet the server's check depends on timing, so one try would prove
// little.
constexpr int kTries = 20;

bool BecomeNobody()
{
    // The order matters: groups and group id change while the process is still root, as after
    // setuid it no longer may.
    return ::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0;
}

// Waits for one byte on the descriptor, within the bound.
bool WaitByte(int descriptor)
{
    pollfd wait{descriptor, POLLIN, 0};
    char byte;
    // When the writer ends without sending its byte, poll still returns 1 but read gives 0, so the
    // result is false.
    return ::poll(&wait, 1, soaptest::kWaitMilliseconds) == 1 && ::read(descriptor, &byte, 1) == 1;
}

// What comes from the descriptor up to its end, each wait bounded.
std::string ReadToEnd(int descriptor)
{
    std::string text;
    char chunk[4096];
    pollfd wait{descriptor, POLLIN, 0};
    while (::poll(&wait, 1, soaptest::kWaitMilliseconds) > 0)
    {
        const ssize_t got = ::read(descriptor, chunk, sizeof chunk);
        if (got <= 0)
            break;
        text.append(chunk, static_cast<size_t>(got));
    }
    return text;
}

// A half-closed peer has ended its sending side but keeps its descriptor and can still read; a
// closed one has given up the descriptor too.
enum class PeerEnd
{
    kHeld,
    kHalfClosed,
    kClosed
};

// mKnown says whether both lookups must find an owner for a peer in that state.
struct PeerRow
{
    const char* mName;
    PeerEnd mEnd;
    bool mKnown;
};

class CallerCheckTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The skip ends only this function, so a derived SetUp has to ask IsSkipped itself.
        if (::geteuid() != 0)
            GTEST_SKIP() << "needs root to run a child as another user";
    }
};

// A child running as another user connects and puts its end into the row's state. Two pipes keep
// the processes in step: done tells the parent that the state is reached, release lets the child
// exit.
TEST_F(CallerCheckTest, OnlyAPeerThatHoldsItsConnectionHasAnOwner)
{
    const PeerRow rows[] = {
        {"held", PeerEnd::kHeld, true},
        {"half-closed", PeerEnd::kHalfClosed, false},
        {"closed", PeerEnd::kClosed, false},
    };
    for (const PeerRow& row : rows)
    {
        soaptest::LoopbackListener listener;
        int done[2];
        int release[2];
        ASSERT_EQ(0, ::pipe(done));
        ASSERT_EQ(0, ::pipe(release));
        const pid_t child = ::fork();
        if (child == 0)
        {
            ::close(done[0]);
            ::close(release[1]);
            if (!BecomeNobody())
                ::_exit(2);
            const int peer = soaptest::ConnectLoopback(listener.GetPort());
            if (row.mEnd == PeerEnd::kHalfClosed)
                ::shutdown(peer, SHUT_WR);
            else if (row.mEnd == PeerEnd::kClosed)
                ::close(peer);
            (void)!::write(done[1], "x", 1);
            // Without this wait the child's exit would close its socket, and the held row would
            // turn into a closed one before the lookups.
            WaitByte(release[0]);
            ::_exit(0);
        }
        ::close(done[1]);
        ::close(release[0]);
        ASSERT_GT(child, 0);
        const int accepted = listener.Accept();
        ASSERT_GE(accepted, 0) << row.mName;
        // The lookups must come after this byte, or they could still see a connection that the
        // child is about to close.
        EXPECT_TRUE(WaitByte(done[0])) << row.mName;

        // Both start as root's id, so a lookup that reports success without setting the owner
        // fails the comparison with kNobody.
        uid_t byDiagnostics = 0;
        uid_t byTable = 0;
        EXPECT_EQ(row.mKnown, PLinuxPeerCredentials::FindPeerUidByDiagnostics(accepted, byDiagnostics))
            << row.mName;
        EXPECT_EQ(row.mKnown, PLinuxPeerCredentials::FindPeerUidByProcTable(accepted, byTable)) << row.mName;
        if (row.mKnown)
        {
            EXPECT_EQ(kNobody, byDiagnostics);
            EXPECT_EQ(kNobody, byTable);
        }
        (void)!::write(release[1], "x", 1);
        ::close(release[1]);
        ::close(done[0]);
        ::close(accepted);
        int status = 0;
        ::waitpid(child, &status, 0);
    }
}

// The management server, telling the test what its caller check decided.
class WatchedServer : public GCVTAppSoapServer
{
public:
    using GCVTAppSoapServer::GCVTAppSoapServer;
    // Stops here rather than in the base destructor: a request still being served may call
    // AdmitCaller, which needs the lock and counters of this class.
    ~WatchedServer() override { StopAndWait(); }

    // Waits until the check has decided on that many requests.
    bool WaitForDecisions(int count)
    {
        // The count runs from the server's start and includes admitted and denied requests alike.
        // False means the time passed first.
        std::unique_lock<std::mutex> lock(mLock);
        return mChanged.wait_for(lock, std::chrono::milliseconds(soaptest::kWaitMilliseconds),
                                 [&] { return mAdmitted + mDenied >= count; });
    }
    int GetAdmitted()
    {
        std::lock_guard<std::mutex> lock(mLock);
        return mAdmitted;
    }

protected:
    bool AdmitCaller(const GssPeerOwner& owner, const char*& outDenial) override
    {
        // The real check runs before the lock is taken and its result is returned unchanged, so
        // watching does not alter the decision.
        const bool admitted = GCVTAppSoapServer::AdmitCaller(owner, outDenial);
        std::lock_guard<std::mutex> lock(mLock);
        ++(admitted ? mAdmitted : mDenied);
        mChanged.notify_all();
        return admitted;
    }

private:
    std::mutex mLock;
    std::condition_variable mChanged;
    int mAdmitted = 0;
    int mDenied = 0;
};

class CallerCheckServerTest : public CallerCheckTest
{
protected:
    void SetUp() override
    {
        CallerCheckTest::SetUp();
        // After a skip nothing is set up, and mServer stays null as the sign for TearDown.
        if (IsSkipped())
            return;
        GBasicFramework::Initialize();
        GDump::gDump.SetFilePath(GPathName((mFolder / "dump.log").c_str()));
        GDump::gDump.SetFileOutput(true);
        GRangeList ports;
        ports.Add(PortHolder::FreeTcpPort());
        mServer = std::make_unique<WatchedServer>(ports);
        mServer->Start();
    }
    void TearDown() override
    {
        if (mServer == nullptr)
            return;
        // The server must be gone before the framework it runs on is terminated.
        mServer.reset();
        GBasicFramework::Terminate();
    }

    // Members are destroyed in reverse order, so the folder, which holds the dump file, goes last.
    ScratchFolder mFolder;
    dumptest::DumpScope mDump;
    std::unique_ptr<WatchedServer> mServer;
};

// Each try forks a child that sends an AddUser request as an ordinary user and is gone at once.
// The test then checks both the decisions and the dump file, where the operation's name must not
// appear.
TEST_F(CallerCheckServerTest, ACorkedRequestClosedAtOnceIsDenied)
{
    const std::string request =
        soaptest::MakeSoapRequest("<GCVAS:AddUser><inUserName>mallory</inUserName></GCVAS:AddUser>");
    const int port = mServer->GetPort();
    for (int i = 0; i < kTries; ++i)
    {
        const pid_t child = ::fork();
        if (child == 0)
        {
            if (!BecomeNobody())
                ::_exit(2);
            // The request and the close leave together.
            const int peer = soaptest::ConnectLoopback(port);
            // TCP_CORK holds back a partly filled segment until the close, so the last data and
            // the end of the connection arrive together.
            const int on = 1;
            ::setsockopt(peer, IPPROTO_TCP, TCP_CORK, &on, sizeof on);
            const bool sent = soaptest::SendAll(peer, request);
            ::close(peer);
            ::_exit(sent ? 0 : 3);
        }
        ASSERT_GT(child, 0);
        int status = 0;
        ::waitpid(child, &status, 0);
        // Exit code 2 means the child stayed root and 3 that the request was not sent; either
        // would make the result below meaningless.
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    // Without this wait, zero admitted could just mean that the server had not decided yet.
    ASSERT_TRUE(mServer->WaitForDecisions(kTries));
    EXPECT_EQ(0, mServer->GetAdmitted());
    // The server's own stop waits for the requests still being served.
    mServer->Stop();
    EXPECT_EQ(std::string::npos, dumptest::ReadFile(mFolder / "dump.log").find("QCManagerService::AddUser"));
}

// The child ends its sending side but goes on reading, so the denial can be seen as the client
// gets it. It relays the answer through a pipe to the parent, which does the checks.
TEST_F(CallerCheckServerTest, AHalfClosedRequestIsAnsweredAccessDenied)
{
    const std::string request = soaptest::MakeSoapRequest("<GCVAS:GetVersion/>");
    const int port = mServer->GetPort();
    int ends[2];
    ASSERT_EQ(0, ::pipe(ends));
    const pid_t child = ::fork();
    if (child == 0)
    {
        ::close(ends[0]);
        if (!BecomeNobody())
            ::_exit(2);
        const int peer = soaptest::ConnectLoopback(port);
        if (!soaptest::SendAll(peer, request))
            ::_exit(3);
        ::shutdown(peer, SHUT_WR);
        char chunk[4096];
        pollfd wait{peer, POLLIN, 0};
        while (::poll(&wait, 1, soaptest::kWaitMilliseconds) > 0)
        {
            const ssize_t got = ::read(peer, chunk, sizeof chunk);
            if (got <= 0 || ::write(ends[1], chunk, static_cast<size_t>(got)) != got)
                break;
        }
        ::_exit(0);
    }
    ::close(ends[1]);
    ASSERT_GT(child, 0);
    // Read before waitpid: a child blocked on a full pipe would never exit. The end shows once the
    // child is gone, as the parent has closed its own writing end.
    const std::string answer = ReadToEnd(ends[0]);
    ::close(ends[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_NE(std::string::npos, answer.find("<faultstring>Access denied.</faultstring>")) << answer;
    // The denial alone is not enough: no part of the version may come with it.
    EXPECT_EQ(std::string::npos, answer.find("<mMajor>")) << answer;
}
} // namespace
