#include "AdminToolFixture.h"

#include "admin/connection/GCVATClient.h"
#include "admin/connection/GssSoapCalls.h"
#include "admin/tools/ServerSupportInfo.h"
#include "qtui/text/QtTextConversions.h"

#include "e2e/support/RunningServer.h"
#include "support/ChildProcess.h"
#include "support/EnvironmentScope.h"
#include "support/PortHolder.h"
#include "support/ScratchFolder.h"

#include <QCoreApplication>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <regex>
#include <thread>

using namespace std::chrono_literals;
using GCVAServiceSoap::QCManagerProxy;

namespace
{
// A server's detection port on 127.0.0.1: every request is answered with
// each of the replies, as the ring envelope around the text.
class DetectionResponder
{
public:
    explicit DetectionResponder(std::vector<std::string> replies) : mReplies(std::move(replies))
    {
        mSocket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        // The port is left at zero, so the system picks a free one and getsockname reads it back.
        // The thread starts last because Run needs the bound socket.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(mSocket, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t size = sizeof address;
        ::getsockname(mSocket, reinterpret_cast<sockaddr*>(&address), &size);
        mPort = ntohs(address.sin_port);
        mThread = std::thread([this] { Run(); });
    }
    ~DetectionResponder()
    {
        // The order matters: the thread polls the socket until it sees the flag, so the socket may
        // be closed only after the join.
        mStop = true;
        mThread.join();
        ::close(mSocket);
    }
    int GetPort() const { return mPort; }
    int GetRequests() const { return mRequests; }

private:
    void Run()
    {
        while (!mStop)
        {
            pollfd ready{mSocket, POLLIN, 0};
            // The 50 ms limit lets the loop notice mStop even when no request comes in.
            if (::poll(&ready, 1, 50) <= 0)
                continue;
            char buffer[2048];
            sockaddr_in from{};
            socklen_t size = sizeof from;
            const ssize_t got =
                ::recvfrom(mSocket, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &size);
            if (got <= 0)
                continue;
            // Counted before the replies go out, so a client that has received a reply finds its
            // request already included.
            ++mRequests;
            for (const std::string& reply : mReplies)
            {
                const std::string datagram = "RRRRiiiiinnnggg,-1,0," + reply;
                ::sendto(mSocket, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&from),
                         size);
            }
        }
    }

    std::vector<std::string> mReplies;
    int mSocket = -1;
    int mPort = 0;
    // Written by the responder thread and read by the test thread, hence atomic, as is mStop.
    std::atomic<int> mRequests{0};
    std::atomic<bool> mStop{false};
    std::thread mThread;
};

// Builds an announcement, so Reply(5000) gives "QCVS;Port=5000;".
std::string Reply(int port)
{
    return "QCVS;Port=" + std::to_string(port) + ";";
}

// Matches the whole recorded text, so the parentheses belong in the argument, as in
// "GetVersion()".
int Count(const std::vector<std::string>& calls, const std::string& call)
{
    return static_cast<int>(std::count(calls.begin(), calls.end(), call));
}

class GCVATClientTest : public AdminToolTest
{
protected:
    GCVATClient* Client() { return Tools()->GetClient(); }

    // The UDP step against the responder, from a free local port.
    void UseResponder(const DetectionResponder& responder, int seconds = 1)
    {
        // Holding a port finds a free number. It must be released before detection, which needs
        // the local port itself; a port still held makes the client skip the UDP step.
        PortHolder local(SOCK_DGRAM);
        const int localPort = local.Port();
        local.Release();
        Client()->SetDetectionPorts(localPort, responder.GetPort());
        Client()->SetDetectionSeconds(seconds);
    }
    void UseRange(const std::string& range) { Client()->SetPortRange(GRangeList(range.c_str())); }
};
} // namespace

TEST_F(GCVATClientTest, TheWrapperLogsACallWithItsTimeStamp)
{
    StandInManager server;
    ASSERT_TRUE(ConnectTo(server.GetPort()));
    // Drops what connecting has logged, since the pattern below has to match the entire dump.
    mDump->Clear();
    std::unique_ptr<GCVATManagerProxy> proxy(Client()->CreateProxy());
    EXPECT_EQ("http://127.0.0.1:" + std::to_string(server.GetPort()), proxy->soap_endpoint);
    // These are the time-outs of an ordinary call; the detection tests below rely on the version
    // check giving up far sooner than 300 s.
    EXPECT_EQ(300, proxy->recv_timeout);
    EXPECT_EQ(5, proxy->send_timeout);
    GCVASResult<GTable<GCVASUser>> result;
    EXPECT_TRUE(GssSoapCalls::Call(
        *proxy, [](QCManagerProxy& p, GCVAServiceSoap::UserListRV& answer) { return p.GetUserNames(answer); },
        result, "Getting user names"));
    // After "D:" come fourteen digits, then either Z or an offset written like +01'00', and the
    // call's title follows without a space.
    EXPECT_TRUE(std::regex_match(
        mDump->GetText(), std::regex("GssSoapCalls - D:\\d{14}(Z|[+-]\\d\\d'\\d\\d')Getting user names\n\n")))
        << mDump->GetText();
}

TEST_F(GCVATClientTest, AFaultIsLoggedWithItsStringAndDetail)
{
    StandInManager server;
    ASSERT_TRUE(ConnectTo(server.GetPort()));
    server.GetScript().mFaults = {"GetUserNames"};
    mDump->Clear();
    std::unique_ptr<GCVATManagerProxy> proxy(Client()->CreateProxy());
    GCVASResult<GTable<GCVASUser>> result;
    EXPECT_FALSE(GssSoapCalls::Call(
        *proxy, [](QCManagerProxy& p, GCVAServiceSoap::UserListRV& answer) { return p.GetUserNames(answer); },
        result, "Getting user names"));
    const std::string text = mDump->GetText();
    // The first line carries the changing time stamp, so it is cut off and the rest is compared
    // exactly: "boom" is the fault string and "why" its detail.
    const size_t line = text.find('\n');
    ASSERT_NE(std::string::npos, line);
    EXPECT_EQ("Failed \" Getting user names \":boom\nwhy\n\n", text.substr(line + 1));
}

TEST_F(GCVATClientTest, TheServersSupportReportComesThroughItsOwnProxy)
{
    StandInManager server;
    ASSERT_TRUE(ConnectTo(server.GetPort()));
    server.GetScript().mSupportInfo.mString = "Server report \xE2\x82\xAC";
    mDump->Clear();
    // No address is passed in, so the report has to come from the server that ConnectTo selected.
    GCVAServerSupportInfo answer = AskServerSupportInfo();
    EXPECT_TRUE(answer.mWentThrough);
    EXPECT_EQ(QString::fromUtf8("Server report \xE2\x82\xAC"), GStringToQString(answer.mText));
    EXPECT_TRUE(answer.mError.IsEmpty());
    EXPECT_NE(std::string::npos, mDump->GetText().find("Get support info\n"));

    server.GetScript().mFaults = {"GetSupportInfo"};
    answer = AskServerSupportInfo();
    EXPECT_FALSE(answer.mWentThrough);
    // A failure is left to the caller through mWentThrough; no message is shown to the user.
    EXPECT_TRUE(mMessages->GetEntries().empty());
}

TEST_F(GCVATClientTest, ReportSoapFailureShowsTheRightText)
{
    // A call that went through and carries no error is the one combination that returns true, and
    // it shows nothing.
    EXPECT_TRUE(ReportSoapFailure("Could not add user", true, GLngString()));
    EXPECT_TRUE(mMessages->GetEntries().empty());

    GLngString refused;
    // Turns the server's coded message into a readable one; the expected text further down shows
    // the result, with "Admin" filled in.
    ConvertMessageFromSoap("s 5206001 1 S 5 Admin", refused);
    EXPECT_FALSE(ReportSoapFailure("Could not add user", true, refused));
    // With neither a successful call nor an error text, the general connection message is shown
    // instead.
    EXPECT_FALSE(ReportSoapFailure("Could not add user", false, GLngString()));
    const auto entries = mMessages->GetEntries();
    ASSERT_EQ(2u, entries.size());
    EXPECT_EQ("Error", entries[0].mKind);
    EXPECT_EQ("Could not add user", entries[0].mTitle);
    EXPECT_EQ("Could not add user Admin. User already exists.", entries[0].mText);
    EXPECT_EQ("Could not add user", entries[1].mTitle);
    EXPECT_EQ("The connection with Quarlex Corvane Service could not be established.", entries[1].mText);
}

TEST_F(GCVATClientTest, AnAnnouncedServerIsCheckedOnceAndChosen)
{
    StandInManager server;
    DetectionResponder responder({Reply(server.GetPort())});
    UseResponder(responder);
    UseRange(std::to_string(PortHolder::FreeTcpPort()));
    ASSERT_TRUE(Client()->DetectServer());
    EXPECT_EQ(server.GetPort(), Client()->GetPort());
    // Comparing the full call list proves that the server got a single version check and nothing
    // else.
    EXPECT_EQ(std::vector<std::string>{"GetVersion()"}, server.GetCalls());
    // A lower bound, because the test does not depend on how often the client repeats its request.
    EXPECT_GE(responder.GetRequests(), 1);
    const std::string text = mDump->GetText();
    EXPECT_NE(std::string::npos, text.find("Received message: " + Reply(server.GetPort()) + "\n")) << text;
    EXPECT_NE(std::string::npos,
              text.find("GCVATClient: Found server on port " + std::to_string(server.GetPort()) + "\n"));
    EXPECT_TRUE(mMessages->GetEntries().empty());
}

TEST_F(GCVATClientTest, WithoutAnnouncementTheScanFindsTheServer)
{
    StandInManager server;
    const int dead = PortHolder::FreeTcpPort();
    // The dead port is listed first, so the scan has to carry on past a port that refuses the
    // connection.
    UseRange(std::to_string(dead) + "," + std::to_string(server.GetPort()));
    // Zero seconds leave no time for announcements, so the result has to come from the scan.
    Client()->SetDetectionSeconds(0);
    ASSERT_TRUE(Client()->DetectServer());
    EXPECT_EQ(server.GetPort(), Client()->GetPort());
    // The scan logs "Found server on N" while the UDP step logs "Found server on port N", so this
    // text also tells which step succeeded.
    EXPECT_NE(std::string::npos,
              mDump->GetText().find("Found server on " + std::to_string(server.GetPort()) + "\n"));
}

TEST_F(GCVATClientTest, AServerOfAnotherVersionDoesNotCount)
{
    StandInManager server;
    // The server does answer, but its minor version differs from the client's, so it is not
    // accepted.
    server.GetScript().mVersion.mMinor = 1000;
    UseRange(std::to_string(server.GetPort()));
    Client()->SetDetectionSeconds(0);
    EXPECT_FALSE(Client()->DetectServer());
    // A failed detection leaves no port chosen, which shows as 0.
    EXPECT_EQ(0, Client()->GetPort());
    const auto entries = mMessages->GetEntries();
    ASSERT_EQ(1u, entries.size());
    EXPECT_EQ("Error", entries[0].mKind);
    EXPECT_EQ("Connection error", entries[0].mTitle);
    EXPECT_EQ("Quarlex Corvane Service is not running or not accessible.", entries[0].mText);
}

TEST_F(GCVATClientTest, TwoServersAskAndYesTakesTheLowerPort)
{
    for (const bool answerNo : {false, true})
    {
        StandInManager first;
        StandInManager second;
        const int low = std::min(first.GetPort(), second.GetPort());
        const int high = std::max(first.GetPort(), second.GetPort());
        // The higher port is named first, so taking the lower one cannot come from the order of
        // this text.
        UseRange(std::to_string(high) + "," + std::to_string(low));
        Client()->SetDetectionSeconds(0);
        mMessages->Clear();
        mMessages->mAnswerNo = answerNo;
        EXPECT_EQ(!answerNo, Client()->DetectServer());
        // Answering no makes the detection fail and leaves the port at 0, although both servers
        // were usable.
        EXPECT_EQ(answerNo ? 0 : low, Client()->GetPort());
        const auto entries = mMessages->GetEntries();
        ASSERT_EQ(1u, entries.size());
        EXPECT_EQ("Ask", entries[0].mKind);
        EXPECT_EQ("Multiple instances found", entries[0].mTitle);
        // rfind with position 0 can match only at the very start, so this is a prefix test;
        // whatever follows the question is not checked.
        EXPECT_EQ(0u,
                  entries[0].mText.rfind("2 Quarlex Corvane Service(s) are running on this system. Quarlex "
                                         "Corvane application will connect with the first detected instance "
                                         "of Quarlex Corvane Service.\n\nDo you wish to continue?",
                                         0));
    }
}

// Any host can answer the detection request: an announced port counts only
// when it is a TCP port that answers with our version, and a silent one
// holds the start for the check's own time-out, not the call's 300 s.
TEST_F(GCVATClientTest, AnnouncementsThatAreNoServerOfOursAreDropped)
{
    StandInManager server;
    StandInManager otherVersion;
    otherVersion.GetScript().mVersion.mMajor = 25;
    PortHolder silent;
    const int dead = PortHolder::FreeTcpPort();
    // The six replies cover a port above 65535, a port nobody listens on, one that never answers,
    // a server of another version, a negative port and text that is no announcement.
    DetectionResponder responder({"QCVS;Port=70000;", Reply(dead), Reply(silent.Port()),
                                  Reply(otherVersion.GetPort()), "QCVS;Port=-3;", "junk"});
    UseResponder(responder);
    // The matching server is reachable only through the range, so the scan must still run after
    // all the announcements have been dropped.
    UseRange(std::to_string(server.GetPort()));
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(Client()->DetectServer());
    // The bound is generous for slow machines yet far below the 300 s receive time-out, so waiting
    // on the silent port with that time-out would fail here.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 60s);
    EXPECT_EQ(server.GetPort(), Client()->GetPort());
    // The other server was asked for its version once and then rejected.
    EXPECT_EQ(1, Count(otherVersion.GetCalls(), "GetVersion()"));
    // A question would mean that more than one candidate had been accepted.
    for (const auto& entry : mMessages->GetEntries())
        EXPECT_NE("Ask", entry.mKind) << entry.mText;
}

TEST_F(GCVATClientTest, ASilentPortInTheRangeHoldsTheScanOnlyBriefly)
{
    PortHolder silent;
    UseRange(std::to_string(silent.Port()));
    Client()->SetDetectionSeconds(0);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(Client()->DetectServer());
    EXPECT_LT(std::chrono::steady_clock::now() - start, 60s);
}

TEST_F(GCVATClientTest, ATakenLocalPortSkipsTheUdpStep)
{
    StandInManager server;
    DetectionResponder responder({Reply(server.GetPort())});
    // The holder keeps the local UDP port until the test ends, so the client cannot use it during
    // detection.
    PortHolder taken(SOCK_DGRAM);
    Client()->SetDetectionPorts(taken.Port(), responder.GetPort());
    // Five seconds of waiting would break the 4 s bound below, so passing it shows that the step
    // was skipped and not merely left unanswered.
    Client()->SetDetectionSeconds(5);
    UseRange(std::to_string(server.GetPort()));
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(Client()->DetectServer());
    EXPECT_LT(std::chrono::steady_clock::now() - start, 4s);
    EXPECT_EQ(0, responder.GetRequests());
    EXPECT_NE(std::string::npos,
              mDump->GetText().find("Found server on " + std::to_string(server.GetPort())));
}

namespace
{
// Set for the repeated run, where it stops the test from starting yet another copy of itself.
constexpr const char* kInOwnNetwork = "QC_ADMIN_OWN_NETWORK";

// Runs the named test again in a network namespace of its own (so that the
// fixed detection ports are ours); false inside it.
bool RerunInOwnNetwork(const std::string& test, std::string& outSkip, bool& outPassed)
{
    if (std::getenv(kInOwnNetwork) != nullptr)
        return false;
    {
        // Tries the namespace with a harmless command first, so that missing privileges lead to a
        // skip and not to a failed test.
        ChildProcess probe({"/usr/bin/unshare", "--net", "/bin/true"});
        int status = -1;
        if (!probe.IsStarted() || !probe.WaitForExit(30s, status) || status != 0)
        {
            outSkip = "no network namespace can be made here (needs privileges)";
            return true;
        }
    }
    // readlink adds no terminator; the zeroed buffer and the size less one guarantee that there is
    // one.
    char self[4096] = {};
    if (::readlink("/proc/self/exe", self, sizeof self - 1) <= 0)
    {
        outSkip = "the test program's path cannot be read";
        return true;
    }
    // Must be set before the child starts, because the child inherits the environment.
    EnvironmentScope marker(kInOwnNetwork, "1");
    // A new network namespace starts with its loopback interface down, so it is brought up first.
    // The program path is passed as $0 and the filter as $1, and exec replaces the shell so that
    // the exit status is the test program's own.
    ChildProcess child({"/usr/bin/unshare", "--net", "/bin/sh", "-c",
                        "ip link set lo up && exec \"$0\" \"$1\" 2>&1", self, "--gtest_filter=" + test});
    // Reads before waiting for the exit; a child with a lot of output could otherwise block on a
    // full pipe.
    std::string output = child.ReadAll(120s);
    int status = -1;
    outPassed = child.WaitForExit(30s, status) && status == 0;
    // Shows the inner run's output in the outer one, where the reason for the failure would
    // otherwise be lost.
    if (!outPassed)
        ADD_FAILURE() << output;
    return true;
}
} // namespace

TEST_F(GCVATClientTest, TheRealServerIsFoundOverUdp)
{
    std::string skip;
    bool passed = false;
    // The outer run ends inside this block; only the inner run goes on to start the server.
    if (RerunInOwnNetwork("GCVATClientTest.TheRealServerIsFoundOverUdp", skip, passed))
    {
        // Looked at before passed, which is still false when the rerun could not be made.
        if (!skip.empty())
            GTEST_SKIP() << skip;
        EXPECT_TRUE(passed);
        return;
    }
    // Declared before the server so that it is destroyed after it, keeping the folder in place
    // while the server runs.
    ScratchFolder preferences;
    e2e::RunningServer server({preferences.Path(), -1, {}});
    ASSERT_TRUE(server.Start()) << server.GetOutput();
    // The default ports and time-out; nothing else listens in this namespace.
    Client()->SetPortRange(GRangeList(std::to_string(PortHolder::FreeTcpPort()).c_str()));
    ASSERT_TRUE(Client()->DetectServer()) << mDump->GetText();
    // The range was set to a single free port, picked while the server already held its own, so
    // only the UDP answer can have led here.
    EXPECT_EQ(server.GetManagementPort(), Client()->GetPort());
    EXPECT_NE(std::string::npos, mDump->GetText().find("Received message: QCVS;Port=" +
                                                       std::to_string(server.GetManagementPort()) + ";"));
}
