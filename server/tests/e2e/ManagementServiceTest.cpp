// The management service of the running program, through the project's
// proxy as root, and refused to anybody else.

#include "e2e/support/GroupSetup.h"
#include "e2e/support/RunningServer.h"
#include "e2e/support/SyncRequests.h"
#include "foundation/tests/support/DumpTestSupport.h"
#include "foundation/tests/support/FoundationTest.h"
#include "foundation/tests/support/ScratchFolder.h"
#include "protocol/management/conversions/GCVASUser.h"
#include "protocol/management/conversions/ManagementConversions.h"
#include "protocol/management/proxy/QCManagerProxy.h"
#include "protocol/testsupport/LoopbackHttp.h"
#include "server/net/GNNetworkConfiguration.h"
#include "support/FakeDesktopClient.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

using namespace GCVAServiceSoap;

namespace
{

// Serves as user and group ID. The expected denial line in the last test spells the number out, so
// the two must change together.
constexpr uid_t kNobody = 65534;
const char kConfigFileName[] = "/QuarlexCorvane_1.config";

// The foundation runs for the lookups of the expected user and address.
class ManagementServiceTest : public FoundationTest
{
protected:
    // A fatal failure here keeps the test body from running against a server that did not start.
    void SetUp() override { ASSERT_TRUE(mServer.Start()) << mServer.GetOutput(); }

    // One call through the proxy; the runtime's result.
    int Call(const std::function<int(QCManagerProxy&)>& call)
    {
        QCManagerProxy proxy;
        // soap_endpoint is a bare pointer into this string, so the string has to live until the
        // call returns.
        const std::string endpoint = mServer.GetManagementEndpoint();
        proxy.soap_endpoint = endpoint.c_str();
        const int result = call(proxy);
        // SOAP_OK only means that an answer arrived. A refused operation also returns it and
        // reports its reason in mError, which each test checks for itself.
        EXPECT_EQ(SOAP_OK, result) << (proxy.soap_fault_string() != nullptr ? proxy.soap_fault_string() : "");
        return result;
    }

    std::string ReadConfig() const { return dumptest::ReadFile(mServer.GetDataFolder() + kConfigFileName); }

    ScratchFolder mFolder;
    // Declared after mFolder because its initializer uses the folder's path. Destruction runs in
    // reverse, so the server object goes before the folder does.
    e2e::RunningServer mServer{{mFolder.Path(), -1, {}}};
};

TEST_F(ManagementServiceTest, TheFirstRunKnowsOneUser)
{
    UserListRV users;
    Call([&](QCManagerProxy& p) { return p.GetUserNames(users); });
    EXPECT_EQ("", users.mError);
    ASSERT_EQ(1u, users.mUsers.size());
    // "Admin", or the full name of an account of that login name.
    const GCVASUser expected(GString("Admin"));
    // The expected names are worked out in the test process by the same class, so the test does
    // not depend on which accounts the machine has.
    EXPECT_EQ(StringToSoap(expected.GetDisplayName()), users.mUsers[0].mDisplayName);
    EXPECT_EQ(StringToSoap(expected.GetLogonName()), users.mUsers[0].mLogonName);
    EXPECT_TRUE(mServer.WaitForOutput("QCManagerService::GetUserNames\n")) << mServer.GetOutput();
}

TEST_F(ManagementServiceTest, RefusalsAnswerTheirMessagesAndLeaveTheFileAlone)
{
    const std::string preflight = e2e::FindGroup(mServer, "Preflight");
    ASSERT_FALSE(preflight.empty());
    GroupInfoRV info;
    Call([&](QCManagerProxy& p) { return p.GetGroupInfo(preflight, info); });
    ASSERT_EQ("", info.mError);
    // Starts from the group's real data, so the empty include lists under option 1 are the only
    // thing the server can object to.
    GroupInfo narrowed = info.mGroupInfo;
    narrowed.mIncludeOption = 1;
    narrowed.mIncludeUsers.clear();
    narrowed.mIncludeGroups.clear();
    GroupInfo taken;
    taken.mGroupName = "Preflight";

    // The check for an empty text keeps the later comparison from passing on two failed reads.
    const std::string before = ReadConfig();
    ASSERT_NE("", before);

    // Each row makes one call and gives back the answer's message text.
    struct Row
    {
        const char* what;
        std::function<std::string(QCManagerProxy&)> call;
        std::string message;
    };
    // In these messages a number follows "s" and a length and text follow "S"; then comes the
    // count of arguments, each written the same way. "s 5206001 1 S 5 Admin" is message 5206001
    // with one argument of five characters, and "S 0  0" is an empty text without arguments.
    const Row rows[] = {
        {"AddUser of no name",
         [](QCManagerProxy& p)
         {
             UserRV r;
             p.AddUser("", r);
             return r.mError;
         },
         "s 5206009 0"},
        {"AddUser of a known name",
         [](QCManagerProxy& p)
         {
             UserRV r;
             p.AddUser("Admin", r);
             return r.mError;
         },
         "s 5206001 1 S 5 Admin"},
        {"GetGroupName of no id",
         [](QCManagerProxy& p)
         {
             StringRV r;
             p.GetGroupName("", r);
             // Joining both fields makes the row fail if a refusal also hands back a value.
             return r.mError + r.mString;
         },
         "s 5206021 0"},
        {"GetGroupName of an unknown id",
         [](QCManagerProxy& p)
         {
             StringRV r;
             p.GetGroupName("no-such-group", r);
             return r.mError + r.mString;
         },
         "s 5206022 0"},
        {"AddGroup of a taken name",
         [&](QCManagerProxy& p)
         {
             StringRV r;
             p.AddGroup(taken, r);
             return r.mError + r.mString;
         },
         "s 5206002 1 S 9 Preflight"},
        {"UpdateGroupInfo including nobody by name",
         [&](QCManagerProxy& p)
         {
             ReturnValue r;
             p.UpdateGroupInfo(narrowed, r);
             return r.mError;
         },
         "s 5206011 0"},
        {"CheckPath of a missing path",
         [&](QCManagerProxy& p)
         {
             LngStringRV r;
             p.CheckPath(mFolder / "missing", r);
             return r.mError + r.mLngString;
         },
         "s 5206018 0"},
        {"CheckPath of a readable folder",
         [&](QCManagerProxy& p)
         {
             LngStringRV r;
             p.CheckPath(mFolder.Path(), r);
             return r.mError + r.mLngString;
         },
         "S 0  0"},
    };
    for (const Row& row : rows)
    {
        std::string message;
        // The comma expression stores the text and then yields SOAP_OK, so Call's own check cannot
        // fail here. A call that got no answer shows up as an empty message instead, which matches
        // no row.
        Call([&](QCManagerProxy& p) { return message = row.call(p), SOAP_OK; });
        EXPECT_EQ(row.message, message) << row.what;
    }

    EXPECT_EQ(before, ReadConfig()) << "a refused change is not saved";
    GroupInfoRV after;
    Call([&](QCManagerProxy& p) { return p.GetGroupInfo(preflight, after); });
    // The file alone would not show a change made only in the server's memory, so the running
    // server is asked as well.
    EXPECT_EQ(0, after.mGroupInfo.mIncludeOption);
    // The call is logged with its argument even though it was refused.
    EXPECT_TRUE(mServer.WaitForOutput("QCManagerService::AddUser( Admin )\n")) << mServer.GetOutput();
}

TEST_F(ManagementServiceTest, RemovalNamesTheGroupsThatReferredAndCopiesAreNumbered)
{
    const std::string preflight = e2e::FindGroup(mServer, "Preflight");
    const std::string administrator = e2e::FindGroup(mServer, "Administrator");
    ASSERT_FALSE(preflight.empty());
    ASSERT_FALSE(administrator.empty());

    StringListRV changed;
    Call([&](QCManagerProxy& p) { return p.RemoveGroup(administrator, changed); });
    EXPECT_EQ("", changed.mError);
    // The answer lists the IDs of the groups changed by the removal, not their names and not the
    // removed group itself.
    EXPECT_EQ(std::vector<std::string>{preflight}, changed.mStringList);

    std::vector<std::string> copies;
    // Both copies are made from the same original, which counts as the first, so the numbers start
    // at 2 and the second copy has to step past the name already taken.
    for (const char* expected : {"Preflight (2)", "Preflight (3)"})
    {
        StringRV copy;
        Call([&](QCManagerProxy& p) { return p.DuplicateGroup(preflight, copy); });
        EXPECT_EQ("", copy.mError);
        StringRV name;
        Call([&](QCManagerProxy& p) { return p.GetGroupName(copy.mString, name); });
        EXPECT_EQ(expected, name.mString);
        copies.push_back(copy.mString);
    }

    // What the file holds is what the next start reads.
    const std::string config = ReadConfig();
    // Groups are looked for by ID, as a name may also occur inside another group's data.
    EXPECT_EQ(std::string::npos, config.find("Group:" + administrator)) << config;
    for (const std::string& id : copies)
        EXPECT_NE(std::string::npos, config.find("Group:" + id)) << config;
    EXPECT_NE(std::string::npos, config.find("Preflight (3)")) << config;
}

TEST_F(ManagementServiceTest, ProgramFactsAreAnswered)
{
    Preferences preferences;
    // The data folder is new for each test, so these are the values the server uses when nobody
    // has set any.
    Call([&](QCManagerProxy& p) { return p.GetPreferences(preferences); });
    EXPECT_EQ("", preferences.mError);
    EXPECT_TRUE(preferences.mWatchDatabases);
    EXPECT_EQ(5, preferences.mWatchDatabasesInterval);
    EXPECT_TRUE(preferences.mCleanConnections);
    EXPECT_EQ(12, preferences.mCleanConnectionInterval);

    Version version;
    Call([&](QCManagerProxy& p) { return p.GetVersion(version); });
    // The version is pinned here and its major number again in the last test; a new version means
    // changing both.
    EXPECT_EQ(26, version.mMajor);
    EXPECT_EQ(1100, version.mMinor);

    HostInfo host;
    Call([&](QCManagerProxy& p) { return p.GetSyncServerHostInfo(host); });
    EXPECT_EQ(mServer.GetSyncPort(), host.mPort);
    // Listening on every interface, it names the machine's primary address.
    GString primary;
    // Needs the foundation that the fixture's base class starts. The check for an empty address
    // below keeps two failed lookups from counting as a match.
    GNNetworkConfiguration().GetPrimaryAddress(primary);
    EXPECT_EQ(StringToSoap(primary), host.mIP);
    EXPECT_NE("", host.mIP);
    char hostname[256] = {};
    // One byte less than the buffer is offered, so a name that fills it still ends in a zero.
    ASSERT_EQ(0, ::gethostname(hostname, sizeof hostname - 1));
    EXPECT_EQ(hostname, host.mHostname);
}

TEST_F(ManagementServiceTest, RecentSynchronizeListsARegisteredClient)
{
    ConnectionInfoListRV connections;
    // The empty list at the start proves that the record found later comes from this test's
    // registration.
    Call([&](QCManagerProxy& p) { return p.GetRecentSynchronize(connections); });
    EXPECT_EQ("", connections.mError);
    EXPECT_TRUE(connections.mList.empty());

    // Has to be listening before the registration is sent, because the server pings the client's
    // port back.
    FakeDesktopClient desk;
    e2e::ClientIdentity client;
    client.mUser = "bob";
    client.mPort = desk.GetPort();
    client.mInfo = "desk 1";
    const std::string registered = mServer.PostSync(e2e::RegisterClientBody(client));
    EXPECT_EQ("true", e2e::ElementText(registered, "mBool")) << registered;
    const std::vector<FakeDesktopClient::Request> calls = desk.WaitForRequests(1);
    ASSERT_EQ(1u, calls.size()) << "the registration's ping";
    EXPECT_EQ("Ping", calls[0].mOperation);

    Call([&](QCManagerProxy& p) { return p.GetRecentSynchronize(connections); });
    EXPECT_EQ("", connections.mError);
    ASSERT_EQ(1u, connections.mList.size());
    const ConnectionInfo& record = connections.mList[0];
    EXPECT_EQ("bob", record.mUserName);
    // The recorded address carries the scheme but not the client's port.
    EXPECT_EQ("http://127.0.0.1", record.mIPAddress);
    EXPECT_EQ("desk 1", record.mAdditionalClientInfo);
    EXPECT_FALSE(record.mHasDisconnected);
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test.
    EXPECT_EQ(0u, record.mConnected.mDateTime.rfind("D:", 0)) << record.mConnected.mDateTime;
}

// Connects to 127.0.0.1:port, sends the request and writes what comes back
// to out, using system calls only: it runs in a child forked from a process
// with threads.
void ExchangeInChild(int port, const std::string& request, int out)
{
    const int peer = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Failures return silently and the child still exits with 0; the parent notices them by the
    // missing fault text in the answer.
    if (peer < 0 || ::connect(peer, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0)
        return;
    size_t sent = 0;
    while (sent < request.size())
    {
        // A send may take only part of the request, hence the loop. MSG_NOSIGNAL turns a
        // connection closed early into an error, where SIGPIPE would kill the child and spoil its
        // exit status.
        const ssize_t put = ::send(peer, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (put <= 0)
            return;
        sent += static_cast<size_t>(put);
    }
    char chunk[4096];
    pollfd wait{peer, POLLIN, 0};
    // The limit applies to each wait, not to the whole exchange, and keeps a server that never
    // closes from hanging the child.
    while (::poll(&wait, 1, soaptest::kWaitMilliseconds) > 0)
    {
        const ssize_t got = ::read(peer, chunk, sizeof chunk);
        if (got <= 0 || ::write(out, chunk, static_cast<size_t>(got)) != got)
            break;
    }
    ::close(peer);
}

TEST_F(ManagementServiceTest, AnybodyButRootIsDenied)
{
    // Built before the fork: the child only makes system calls.
    const std::string request = soaptest::MakeSoapRequest("<GCVAS:GetVersion/>");
    const int port = mServer.GetManagementPort();
    int ends[2];
    // Opened before the fork so that both processes share it; it is the child's only way to hand
    // the answer back.
    ASSERT_EQ(0, ::pipe(ends));
    const pid_t child = ::fork();
    // The child leaves through _exit on each path, so it never runs the destructors of its copies
    // of mServer and mFolder, which the parent still uses.
    if (child == 0)
    {
        ::close(ends[0]);
        // The user ID goes last: once it is given up, the process may no longer change its groups.
        // Dropping them takes root, and without it the child exits with 2.
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
            ::_exit(2);
        ExchangeInChild(port, request, ends[1]);
        ::_exit(0);
    }
    ::close(ends[1]);
    ASSERT_GT(child, 0);
    std::string answer;
    char chunk[4096];
    pollfd wait{ends[0], POLLIN, 0};
    // With the parent's write end closed, the child holds the last one, so its exit ends the loop
    // with a read of 0 rather than a timeout.
    while (::poll(&wait, 1, soaptest::kWaitMilliseconds) > 0)
    {
        const ssize_t got = ::read(ends[0], chunk, sizeof chunk);
        if (got <= 0)
            break;
        answer.append(chunk, static_cast<size_t>(got));
    }
    ::close(ends[0]);
    // The child is reaped only after the pipe has been drained; waiting first could block both if
    // the answer filled the pipe.
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    EXPECT_NE(std::string::npos, answer.find("<faultcode>SOAP-ENV:Client</faultcode>")) << answer;
    EXPECT_NE(std::string::npos, answer.find("<faultstring>Access denied.</faultstring>")) << answer;
    // The denial must come instead of the result, not along with it.
    EXPECT_EQ(std::string::npos, answer.find("<mMajor>")) << answer;
    EXPECT_TRUE(mServer.WaitForOutput("QCManagerService: access denied to user ID 65534\n"))
        << mServer.GetOutput();

    // Root still passes.
    Version version;
    // Shows that the refusal depends on the caller and leaves the service working for others.
    Call([&](QCManagerProxy& p) { return p.GetVersion(version); });
    EXPECT_EQ(26, version.mMajor);
}

} // namespace
