// The management server's caller check with real peers: children that run
// as another user connect over loopback.

#include "foundation/core/GBasicFramework.h"
#include "server/net/platform/PLinuxPeerCredentials.h"
#include "server/soap/GCVTAppSoapServer.h"

#include "foundation/tests/support/DumpTestSupport.h"
#include "foundation/tests/support/ScratchFolder.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

namespace
{
// The usual number of the unprivileged user nobody on Linux; the tests use it as group ID too.
constexpr uid_t kNobody = 65534;

std::string AddUserRequest()
{
    const std::string envelope =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><SOAP-ENV:Envelope "
        "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
        "xmlns:GCVAS=\"http://www.velmora.com/QCManager\"><SOAP-ENV:Body><GCVAS:AddUser>"
        "<inUserName>mallory</inUserName></GCVAS:AddUser></SOAP-ENV:Body></SOAP-ENV:Envelope>";
    // Content-Length is taken from the finished envelope, so the body can be edited without
    // touching the header.
    return "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: " +
           std::to_string(envelope.size()) + "\r\n\r\n" + envelope;
}

// Runs the body in a child process as the user; what the child writes to
// the descriptor it is given comes back.
template <class Body> std::string AsUser(uid_t uid, Body body)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return "<no pipe>";
    const pid_t child = fork();
    if (child == 0)
    {
        close(pipeEnds[0]);
        // The group goes first, because after setuid the process may no longer change it. If a
        // switch fails, the child writes nothing and the caller gets an empty string.
        if (setgid(uid) != 0 || setuid(uid) != 0)
            _exit(2);
        body(pipeEnds[1]);
        // _exit ends the child at once, without running the test framework's remaining code or
        // exit handlers a second time.
        _exit(0);
    }
    // The parent must drop its copy of the write end, or read would never report end of file after
    // the child has gone.
    close(pipeEnds[1]);
    std::string out;
    char chunk[4096];
    pollfd wait{pipeEnds[0], POLLIN, 0};
    // The 60 seconds apply to each wait, not to the whole answer, since every chunk starts a new
    // poll.
    while (poll(&wait, 1, 60000) > 0)
    {
        const ssize_t got = read(pipeEnds[0], chunk, sizeof chunk);
        if (got <= 0)
            break;
        out.append(chunk, static_cast<size_t>(got));
    }
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return out;
}

// Opens a loopback TCP connection and hands the descriptor to the caller, or returns -1 when
// connecting fails.
int Connect(int port)
{
    const int peer = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(peer, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0)
        return -1;
    return peer;
}

// The child's side: one request, the whole answer to the pipe.
void Ask(int port, int out)
{
    const int peer = Connect(port);
    if (peer < 0)
        return;
    const std::string request = AddUserRequest();
    // MSG_NOSIGNAL makes a connection already closed by the server an error return instead of a
    // SIGPIPE that would kill the child.
    if (send(peer, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size()))
        return;
    // Shorter than the parent's 60 second poll, so a silent server ends the child's loop before
    // the parent gives up.
    timeval bound{30, 0};
    setsockopt(peer, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
    char chunk[4096];
    ssize_t got;
    while ((got = recv(peer, chunk, sizeof chunk, 0)) > 0)
        (void)!write(out, chunk, static_cast<size_t>(got));
    close(peer);
}

class GCVTAppSoapServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // TearDown runs even after a skip, so it repeats this check to avoid terminating a
        // framework that was never initialized.
        if (geteuid() != 0)
            GTEST_SKIP() << "needs root to run a child as another user";
        GBasicFramework::Initialize();
        // Sends the dump to a file in the scratch folder, where the denial message can be looked
        // up later.
        GDump::gDump.SetFilePath(GPathName((mFolder / "dump.log").c_str()));
        GDump::gDump.SetFileOutput(true);
    }
    void TearDown() override
    {
        if (geteuid() == 0)
            GBasicFramework::Terminate();
    }

    // A started server on a port the system picked a moment ago.
    std::unique_ptr<GCVTAppSoapServer> Started()
    {
        // The address leaves the port at 0, so bind lets the system choose one. getsockname reads
        // it back, and the probe is closed to free the port for the server.
        const int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        socklen_t size = sizeof address;
        getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size);
        close(probe);
        GRangeList ports;
        ports.Add(ntohs(address.sin_port));
        auto server = std::make_unique<GCVTAppSoapServer>(ports);
        server->Start();
        return server;
    }

    ScratchFolder mFolder;
    dumptest::DumpScope mDump;
};
} // namespace

TEST_F(GCVTAppSoapServerTest, OtherUsersAreDeniedUntilTheirGroupIsTheAdminGroup)
{
    auto server = Started();
    const int port = server->GetPort();

    // The request must come from a process that really runs as the other user, since the server
    // judges the connecting peer and the request names no caller.
    const std::string denied = AsUser(kNobody, [port](int out) { Ask(port, out); });
    EXPECT_NE(std::string::npos, denied.find("<faultcode>SOAP-ENV:Client</faultcode>")) << denied;
    EXPECT_NE(std::string::npos, denied.find("<faultstring>Access denied.</faultstring>")) << denied;
    EXPECT_NE(
        std::string::npos,
        dumptest::ReadFile(mFolder / "dump.log").find("QCManagerService: access denied to user ID 65534"));

    // Root passes to the operation (whose body answers for itself).
    const std::string own = AsUser(0, [port](int out) { Ask(port, out); });
    EXPECT_EQ(std::string::npos, own.find("Access denied.")) << own;

    // The child's setgid(65534) puts it in nogroup on systems where that group has this number, so
    // the same request is now let through.
    server->SetAdminGroup("nogroup");
    const std::string admitted = AsUser(kNobody, [port](int out) { Ask(port, out); });
    EXPECT_EQ(std::string::npos, admitted.find("Access denied.")) << admitted;
    // An empty answer would also lack the denial text; this line proves that a response arrived.
    EXPECT_NE(std::string::npos, admitted.find("HTTP/1.1")) << admitted;
}

TEST_F(GCVTAppSoapServerTest, PeerUidIsTheConnectingChilds)
{
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(0, bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address));
    ASSERT_EQ(0, listen(listener, 4));
    socklen_t size = sizeof address;
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
    const int port = ntohs(address.sin_port);

    // The child blocks on this pipe, which keeps its socket open while the parent looks up the
    // owner.
    int release[2];
    ASSERT_EQ(0, pipe(release));
    const pid_t child = fork();
    if (child == 0)
    {
        // If the child kept its own write end, the read below would never see end of file when the
        // parent closes the other one.
        close(release[1]);
        if (setgid(kNobody) != 0 || setuid(kNobody) != 0)
            _exit(2);
        const int peer = Connect(port);
        char byte;
        // Holds the connection until the parent has looked.
        (void)!read(release[0], &byte, 1);
        close(peer);
        _exit(0);
    }
    close(release[0]);
    // Bounds the wait, so a child that failed to connect makes the test fail instead of leaving
    // accept blocked.
    pollfd wait{listener, POLLIN, 0};
    ASSERT_EQ(1, poll(&wait, 1, 60000));
    const int accepted = accept(listener, nullptr, nullptr);
    ASSERT_GE(accepted, 0);
    // Both start at 0, which is root, so a lookup that stored nothing could not pass for kNobody.
    uid_t byDiagnostics = 0;
    uid_t byTable = 0;
    EXPECT_TRUE(PLinuxPeerCredentials::FindPeerUidByDiagnostics(accepted, byDiagnostics));
    EXPECT_TRUE(PLinuxPeerCredentials::FindPeerUidByProcTable(accepted, byTable));
    EXPECT_EQ(kNobody, byDiagnostics);
    EXPECT_EQ(kNobody, byTable);
    // The group decides for an ordinary user, while user ID 0 is accepted even when the named
    // group does not exist.
    EXPECT_FALSE(PLinuxPeerCredentials::IsAdministrator(kNobody, "sudo"));
    EXPECT_TRUE(PLinuxPeerCredentials::IsAdministrator(kNobody, "nogroup"));
    EXPECT_TRUE(PLinuxPeerCredentials::IsAdministrator(0, "no-such-group-here"));
    // Nothing is written to the pipe: closing its last write end makes the child's read return 0,
    // and the child can then exit and be reaped.
    close(release[1]);
    close(accepted);
    close(listener);
    int status = 0;
    waitpid(child, &status, 0);
}
