// The running program against local callers that try their luck: another
// user who sends a management request corked and closes at once, and
// requests whose markup would hold the workers for minutes, after which a
// stop signal still ends the run.

#include "e2e/support/RunningServer.h"
#include "foundation/tests/support/ScratchFolder.h"
#include "protocol/management/proxy/QCManagerProxy.h"
#include "protocol/testsupport/LoopbackHttp.h"
#include "server/soap/GssRequestBounds.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

namespace
{
using GCVAServiceSoap::QCManagerProxy;
using GCVAServiceSoap::UserListRV;

constexpr uid_t kNobody = 65534;
constexpr int kTries = 20;

class HostileCallersTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(mServer.Start()) << mServer.GetOutput(); }

    ScratchFolder mFolder;
    e2e::RunningServer mServer{{mFolder.Path(), -1, {}}};
};

TEST_F(HostileCallersTest, AnotherUsersCorkedAndClosedRequestIsDenied)
{
    // Built before the forks: the children only make system calls.
    const std::string request =
        soaptest::MakeSoapRequest("<GCVAS:AddUser><inUserName>mallory</inUserName></GCVAS:AddUser>");
    const int port = mServer.GetManagementPort();
    for (int i = 0; i < kTries; ++i)
    {
        const pid_t child = ::fork();
        if (child == 0)
        {
            if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
                ::_exit(2);
            const int peer = soaptest::ConnectLoopback(port);
            const int on = 1;
            // The request and the close leave together.
            if (peer < 0 || ::setsockopt(peer, IPPROTO_TCP, TCP_CORK, &on, sizeof on) != 0 ||
                !soaptest::SendAll(peer, request))
                ::_exit(3);
            ::close(peer);
            ::_exit(0);
        }
        ASSERT_GT(child, 0);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    // Each request ends in one line: its denial or the operation's own.
    size_t offset = 0;
    ASSERT_TRUE(mServer.WaitForOutputCount("QCManagerService", kTries, offset)) << mServer.GetOutput();
    const std::string output = mServer.GetOutput();
    EXPECT_EQ(std::string::npos, output.find("QCManagerService::AddUser")) << output;

    QCManagerProxy proxy;
    const std::string endpoint = mServer.GetManagementEndpoint();
    proxy.soap_endpoint = endpoint.c_str();
    UserListRV users;
    ASSERT_EQ(SOAP_OK, proxy.GetUserNames(users));
    for (const auto& user : users.mUsers)
        EXPECT_NE("mallory", user.mLogonName);
}

TEST_F(HostileCallersTest, CostlyMarkupIsRefusedAndTheStopSignalStillEndsTheRun)
{
    std::string attributes;
    for (int i = 0; i < 150000; ++i)
        attributes += " a" + std::to_string(i) + "=\"v\"";
    // Ten at once, half to each service; each held a worker for minutes,
    // and the stop waited for them.
    std::vector<int> peers;
    for (int i = 0; i < 10; ++i)
    {
        const bool sync = i % 2 == 0;
        const std::string request =
            sync ? soaptest::MakeSoapRequest("<GCVC:GetListOfFilesToSync" + attributes + "/>", e2e::kSyncURI,
                                             e2e::kSyncPrefix)
                 : soaptest::MakeSoapRequest("<GCVAS:GetUserNames" + attributes + "/>");
        const int peer =
            soaptest::ConnectLoopback(sync ? mServer.GetSyncPort() : mServer.GetManagementPort());
        ASSERT_GE(peer, 0);
        peers.push_back(peer);
        ASSERT_TRUE(soaptest::SendAll(peer, request));
    }
    for (int peer : peers)
    {
        const std::string answer = soaptest::ReceiveUntilClosed(peer);
        soaptest::CloseSocket(peer);
        EXPECT_NE(std::string::npos, answer.find("<faultcode>SOAP-ENV:Client</faultcode>")) << answer;
        EXPECT_NE(std::string::npos,
                  answer.find(std::string("<faultstring>") + GssRequestBounds::kTooManyAttributes))
            << answer;
    }

    mServer.Signal(SIGTERM);
    int status = -1;
    ASSERT_TRUE(mServer.WaitForExit(status)) << mServer.GetOutput();
    EXPECT_EQ(0, status) << mServer.GetOutput();
}
} // namespace
