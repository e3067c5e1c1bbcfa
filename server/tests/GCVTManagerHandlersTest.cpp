/*
 * Drives the management handlers through the client proxy over a loopback socket, so a test sees
 * what a real management client would get. Each call builds new handlers and serves one
 * connection; what lasts between calls lives in the tools layer, its settings manager and the
 * configuration file. Operations report trouble in two ways, and the tests keep them apart: an
 * error text inside a successful answer, or a SOAP fault. The last test calls the mapping from
 * exceptions to error texts directly, without a server.
 */
#include "server/handlers/GCVTManagerHandlers.h"
#include "server/handlers/MapManagementError.h"

#include "foundation/errors/GCustomException.h"
#include "foundation/files/GPathName.h"
#include "foundation/system/GflApplicationInfo.h"
#include "foundation/tests/support/DumpTestSupport.h"
#include "foundation/tests/support/FoundationTest.h"
#include "foundation/tests/support/ScratchFolder.h"
#include "protocol/management/conversions/ManagementMessages.h"
#include "protocol/management/proxy/QCManagerProxy.h"
#include "foundation/platform/linux/PLinuxPlatform.h"
#include "protocol/management/conversions/ManagementConversions.h"
#include "protocol/testsupport/LoopbackHttp.h"
#include "server/clients/GCVTConnectionTracker.h"
#include "server/app/GCVToolsLayer.h"
#include "server/net/GNNetworkConfiguration.h"
#include "support/ClientServerInLayer.h"
#include "server/protocol/tests/support/ServeOnce.h"
#include "server/settings/GCVTSettingsManager.h"
#include "server/sync/GCVCBoolResult.h"
#include "server/sync/GCVCClientInfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>

using namespace GCVAServiceSoap;

namespace
{

// Holds a layer with a settings manager over a configuration file in a scratch folder. Each test
// starts from fresh settings and may replace the file or drop the layer.
class GCVTManagerHandlersTest : public FoundationTest
{
protected:
    void SetUp() override
    {
        RegisterManagementMessages();
        mLayer = std::make_unique<GCVToolsLayer>(GPathName(), true, GPathName());
        mConfig = mScratch / "config";
        // The settings manager belongs to the layer, so the layer has to exist first. The path
        // names a file that is not there yet, and the manager then starts with its built-in users
        // and groups.
        GCVToolsLayer::CreateSettingsManager(GPathName(mConfig.c_str()));
    }

    void TearDown() override
    {
        // A test may have dropped the layer already; resetting an empty pointer does nothing.
        mLayer.reset();
        // The program record is global. Left in place, it would let a later test find a version
        // where it expects a fault.
        GflApplicationInfo::SetInstance(nullptr);
    }

    // One request through the real skeleton on a 127.0.0.1 socket, sent by
    // the management proxy; the proxy's result code.
    template <class Request> int Call(Request call)
    {
        // The handlers take the services as they are at this moment. A test that drops the layer
        // between two calls therefore sees the second one run without it.
        GCVTManagerHandlers handlers(GCVToolsLayer::GetManagerServices());
        ServedConnection<GCVTManagerHandlers> served(handlers);
        // A fatal assertion would not compile here, because it returns without a value and this
        // function returns the result code.
        EXPECT_TRUE(served.IsBound());
        QCManagerProxy proxy;
        const std::string endpoint = "http://127.0.0.1:" + std::to_string(served.GetPort());
        // The proxy keeps only the pointer, so the string has to live until the request is done.
        // Passing a temporary here would leave it dangling.
        proxy.soap_endpoint = endpoint.c_str();
        const int result = call(proxy);
        // The fault text belongs to the proxy and is copied before that goes away. A successful
        // call does not clear the old text, so a test should read it right after the call that
        // failed.
        if (result != SOAP_OK)
            mLastFault = proxy.soap_fault_string() != nullptr ? proxy.soap_fault_string() : "";
        // Waits for the server side to finish, so that a test can look at the file or the settings
        // without racing the handler.
        served.Join();
        return result;
    }

    // Finds a group by asking for the name of each id in turn, which costs one request per group
    // on top of the list. The result is empty when no group has the name, so callers check it
    // before using it as an id.
    std::string GroupIdNamed(const std::string& name)
    {
        StringListRV ids;
        EXPECT_EQ(SOAP_OK, Call([&](QCManagerProxy& p) { return p.GetGroupIds(ids); }));
        for (const std::string& id : ids.mStringList)
        {
            // A new answer for each id, so that a failed request cannot match with the name left
            // from the one before.
            StringRV found;
            Call([&](QCManagerProxy& p) { return p.GetGroupName(id, found); });
            if (found.mString == name)
                return id;
        }
        return "";
    }

    static std::string ReadConfig(const std::string& path) { return dumptest::ReadFile(path); }

    ScratchFolder mScratch;
    std::string mConfig;
    std::string mLastFault;
    std::unique_ptr<GCVToolsLayer> mLayer;
};

TEST_F(GCVTManagerHandlersTest, UsersAreListedAddedAndRefusedWithTheirMessages)
{
    UserListRV users;
    ASSERT_EQ(SOAP_OK, Call([&](QCManagerProxy& p) { return p.GetUserNames(users); }));
    EXPECT_EQ(users.mError, "");
    ASSERT_EQ(users.mUsers.size(), 1u);
    const User admin = users.mUsers[0];
    EXPECT_FALSE(admin.mDisplayName.empty());

    struct Case
    {
        std::string name;
        std::string error;
    };
    // An error text is a message number, the count of its arguments and then the arguments. In "s
    // 5206001 1 S 5 Admin" there is one argument, a string of 5 characters. A message without
    // arguments ends in 0.
    const Case refused[] = {{"", "s 5206009 0"}, {"Admin", "s 5206001 1 S 5 Admin"}};
    for (const Case& c : refused)
    {
        UserRV added;
        ASSERT_EQ(SOAP_OK, Call([&](QCManagerProxy& p) { return p.AddUser(c.name, added); }));
        EXPECT_EQ(added.mError, c.error) << c.name;
        // A refused request must not hand back a half-filled user, so both names have to be empty.
        EXPECT_EQ(added.mUser.mDisplayName, "") << c.name;
        EXPECT_EQ(added.mUser.mLogonName, "") << c.name;
    }

    UserRV added;
    ASSERT_EQ(SOAP_OK, Call([&](QCManagerProxy& p) { return p.AddUser("Somebody Else", added); }));
    EXPECT_EQ(added.mError, "");
    EXPECT_EQ(added.mUser.mDisplayName, "Somebody Else");
    ASSERT_EQ(SOAP_OK, Call([&](QCManagerProxy& p) { return p.GetUserNames(users); }));
    ASSERT_EQ(users.mUsers.size(), 2u);
    EXPECT_EQ(users.mUsers[1].mDisplayName, "Somebody Else") << "the stored order";

    StringListRV changed;
    // The answer lists the groups that had to change because they named the user. The user is
    // passed on as the service returned it.
    ASSERT_EQ(SOAP_OK, Call([&](QCManagerProxy& p) { return p.RemoveUser(added.mUser, changed); }));
    EXPECT_EQ(changed.mError, "");
    EXPECT_TRUE(changed.mStringList.empty()) << "no group named the user";
    ASSERT_EQ(SOAP_OK, Call([&](QCManagerProxy& p) { return p.RemoveUser(added.mUser, changed); }));
    // Searching backwards from position 0 can only match at the very start, so this tests a
    // prefix. The argument after it is left open.
    EXPECT_EQ(changed.mError.rfind("s 5206003 1 ", 0), 0u) << changed.mError;
}

TEST_F(GCVTManagerHandlersTest, GroupsAnswerTheirErrorsAndKeepTheFileOnRefusal)
{
    struct Case
    {
        std::string id;
        std::string error;
    };
    // An empty id and an unknown one are different errors, so a client can tell a missing argument
    // from a group that no longer exists.
    const Case names[] = {{"", "s 5206021 0"}, {"no-such-group", "s 5206022 0"}};
    for (const Case& c : names)
    {
        StringRV name;
        // A value the service would not send. If the answer left the field alone, this text would
        // still be there.
        name.mString = "untouched";
        ASSERT_EQ(SOAP_OK, Call([&](QCManagerProxy& p) { return p.GetGroupName(c.id, name); }));
        EXPECT_EQ(name.mError, c.error) << c.id;
        EXPECT_EQ(name.mString, "") << "the answer starts from its defaults";
    }

    const std::string preflight = GroupIdNamed("Preflight");
    ASSERT_FALSE(preflight.empty());

    GroupInfo group;
    // The name of an existing group. Names must be unique, and the refusal carries the name as its
    // argument, with 9 for the length of "Preflight".
    group.mGroupName = "Preflight";
    StringRV added;
    ASSERT_EQ(SOAP_OK, Call([&](QCManagerProxy& p) { return p.AddGroup(group, added); }));
    EXPECT_EQ(added.mError, "s 5206002 1 S 9 Preflight");
    EXPECT_EQ(added.mString, "");

    GroupInfoRV info;
    ASSERT_EQ(SOAP_OK, Call([&](QCManagerProxy& p) { return p.GetGroupInfo(preflight, info); }));
    EXPECT_EQ(info.mError, "");
    EXPECT_EQ(info.mGroupInfo.mGroupId, preflight);
    EXPECT_EQ(info.mGroupInfo.mGroupName, "Preflight");

    // The whole text of the file is kept, so that even a rewrite with slightly different contents
    // would be noticed after the refusal.
    const std::string before = ReadConfig(mConfig);
    GroupInfo update = info.mGroupInfo;
    // Option 1 takes only what the include lists name. With both lists emptied, the group would
    // include nobody, and the settings manager refuses that.
    update.mIncludeOption = 1;
    update.mIncludeUsers.clear();
    update.mIncludeGroups.clear();
    ReturnValue updated;
    ASSERT_EQ(SOAP_OK, Call([&](QCManagerProxy& p) { return p.UpdateGroupInfo(update, updated); }));
    EXPECT_EQ(updated.mError, "s 5206011 0");
    EXPECT_EQ(ReadConfig(mConfig), before) << "a refused change is not saved";

    // The number goes up until the name is free: the first copy becomes (2), and the second, made
    // from the same source, finds that taken and becomes (3).
    for (const char* expected : {"Preflight (2)", "Preflight (3)"})
    {
        StringRV copy;
        ASSERT_EQ(SOAP_OK, Call([&](QCManagerProxy& p) { return p.DuplicateGroup(preflight, copy); }));
        EXPECT_EQ(copy.mError, "");
        StringRV name;
        Call([&](QCManagerProxy& p) { return p.GetGroupName(copy.mString, name); });
        EXPECT_EQ(name.mString, expected);
    }

    const std::string administrator = GroupIdNamed("Administrator");
    ASSERT_FALSE(administrator.empty());
    StringListRV changed;
    ASSERT_EQ(SOAP_OK, Call([&](QCManagerProxy& p) { return p.RemoveGroup(administrator, changed); }));
    EXPECT_EQ(changed.mError, "");
    // The Preflight group refers to the Administrator group, so removing the latter changes it
    // too, and its id must be in the list for the client to refresh. Other ids may be there as
    // well, hence a search and not a comparison.
    EXPECT_NE(std::find(changed.mStringList.begin(), changed.mStringList.end(), preflight),
              changed.mStringList.end());
    ASSERT_EQ(SOAP_OK, Call([&](QCManagerProxy& p) { return p.RemoveGroup(administrator, changed); }));
    EXPECT_EQ(changed.mError, "s 5206023 0");
    // The same variable held ids from the first removal. The refused one has to answer with an
    // empty list of its own.
    EXPECT_TRUE(changed.mStringList.empty());
}

// A path that cannot be used is a normal result of the check and not a failure of the call. That
// is why mError stays empty in both cases.
TEST_F(GCVTManagerHandlersTest, CheckPathAnswersInTheMessageNotTheError)
{
    LngStringRV missing;
    ASSERT_EQ(SOAP_OK, Call([&](QCManagerProxy& p) { return p.CheckPath(mScratch / "missing", missing); }));
    EXPECT_EQ(missing.mError, "");
    EXPECT_EQ(missing.mLngString, "s 5206018 0");

    LngStringRV readable;
    ASSERT_EQ(SOAP_OK, Call([&](QCManagerProxy& p) { return p.CheckPath(mScratch.Path(), readable); }));
    EXPECT_EQ(readable.mError, "");
    // The answer for a usable path is an empty message: a literal string of length 0 and then no
    // arguments. The two spaces enclose the empty text, so they are part of the format.
    EXPECT_EQ(readable.mLngString, "S 0  0");
}

TEST_F(GCVTManagerHandlersTest, PreferencesAreReadStoredAndAFailedSaveIsAFault)
{
    Preferences read;
    ASSERT_EQ(SOAP_OK, Call([&](QCManagerProxy& p) { return p.GetPreferences(read); }));
    EXPECT_EQ(read.mError, "");
    EXPECT_TRUE(read.mWatchDatabases);
    EXPECT_EQ(read.mWatchDatabasesInterval, 5);
    EXPECT_TRUE(read.mCleanConnections);
    EXPECT_EQ(read.mCleanConnectionInterval, 12);

    Preferences wanted;
    // Every value differs from the default read above, so each check after the call proves that
    // its field was stored.
    wanted.mWatchDatabases = false;
    wanted.mWatchDatabasesInterval = 9;
    wanted.mCleanConnections = false;
    wanted.mCleanConnectionInterval = 30;
    int unused = 0;
    ASSERT_EQ(SOAP_OK, Call([&](QCManagerProxy& p) { return p.SetPreferences(wanted, unused); }));
    ASSERT_EQ(SOAP_OK, Call([&](QCManagerProxy& p) { return p.GetPreferences(read); }));
    EXPECT_FALSE(read.mWatchDatabases);
    EXPECT_EQ(read.mWatchDatabasesInterval, 9);
    EXPECT_FALSE(read.mCleanConnections);
    EXPECT_EQ(read.mCleanConnectionInterval, 30);
    {
        // A second manager reads the same path from scratch, which shows the values are on disk
        // and not only in the memory of the first.
        GCVTSettingsManager reloaded{GPathName(mConfig.c_str())};
        GCVTPreferences stored;
        reloaded.GetPreferences(stored);
        EXPECT_EQ(stored.mWatchDatabasesInterval, 9) << "saved in the file";
    }

    // A folder where the file should be cannot be written over, even as root.
    std::filesystem::remove(mConfig);
    std::filesystem::create_directory(mConfig);
    wanted.mWatchDatabasesInterval = 11;
    // The answer to this operation is a bare number without an error field, so a failed save can
    // only reach the client as a fault.
    EXPECT_EQ(SOAP_SVR_FAULT, Call([&](QCManagerProxy& p) { return p.SetPreferences(wanted, unused); }));
    EXPECT_FALSE(mLastFault.empty());
    ASSERT_EQ(SOAP_OK, Call([&](QCManagerProxy& p) { return p.GetPreferences(read); }));
    // The refused value was 11. Memory must go back to 9, or clients would be shown a setting that
    // is lost at the next start.
    EXPECT_EQ(read.mWatchDatabasesInterval, 9) << "memory keeps what the file holds";
}

TEST_F(GCVTManagerHandlersTest, VersionComesFromTheProgramRecordElseAFault)
{
    Version version;
    // No program record has been set yet, so there is no version to report.
    EXPECT_EQ(SOAP_SVR_FAULT, Call([&](QCManagerProxy& p) { return p.GetVersion(version); }));
    EXPECT_FALSE(mLastFault.empty());
    {
        // On the wire: a server fault with the message, never an empty answer.
        GCVTManagerHandlers handlers(GCVToolsLayer::GetManagerServices());
        // Sends the request as raw text and reads the raw answer, because the proxy would only
        // show the result code and the fault string, not the elements around them.
        const std::string answer = ServeRaw(handlers, soaptest::MakeSoapRequest("<GCVAS:GetVersion/>"));
        EXPECT_NE(answer.find("<faultcode>SOAP-ENV:Server</faultcode>"), std::string::npos) << answer;
        EXPECT_NE(answer.find("The program's version is not known."), std::string::npos) << answer;
    }

    GflApplicationInfo::SetInstance(new GflApplicationInfo(
        GBuffer("Velmora Quarlex Corvane"), GBuffer("Quarlex Corvane"), GBuffer("QuarlexCorvane"),
        GBuffer("com.velmora.QuarlexCorvane"), GBuffer("QCV"), 26, 1100, 4, 0, 26110222, 1, GString("")));
    ASSERT_EQ(SOAP_OK, Call([&](QCManagerProxy& p) { return p.GetVersion(version); }));
    // Of all the numbers in the record, only the major version 26 and the minor version 1100 go
    // into the answer.
    EXPECT_EQ(version.mMajor, 26);
    EXPECT_EQ(version.mMinor, 1100);
}

TEST_F(GCVTManagerHandlersTest, MissingServerObjectsAnswerErrorsNotCrashes)
{
    StringRV support;
    // This answer has an error field, so the missing object is reported there and the call itself
    // succeeds. The host information just below is answered with a fault instead.
    ASSERT_EQ(SOAP_OK, Call([&](QCManagerProxy& p) { return p.GetSupportInfo(support); }));
    EXPECT_NE(support.mError, "");

    HostInfo host;
    EXPECT_EQ(SOAP_SVR_FAULT, Call([&](QCManagerProxy& p) { return p.GetSyncServerHostInfo(host); }));
    EXPECT_FALSE(mLastFault.empty());

    // Without a settings manager every settings operation answers its error,
    // and without a tracker there are no connection records to list.
    mLayer.reset();
    ConnectionInfoListRV connections;
    ASSERT_EQ(SOAP_OK, Call([&](QCManagerProxy& p) { return p.GetRecentSynchronize(connections); }));
    EXPECT_NE(connections.mError, "");
    EXPECT_TRUE(connections.mList.empty());
    UserRV added;
    ASSERT_EQ(SOAP_OK, Call([&](QCManagerProxy& p) { return p.AddUser("Admin", added); }));
    EXPECT_NE(added.mError, "");
    int unused = 0;
    // As with a failed save, there is no field for the error, so the missing settings manager
    // shows up as a fault.
    EXPECT_EQ(SOAP_SVR_FAULT,
              Call([&](QCManagerProxy& p) { return p.SetPreferences(Preferences(), unused); }));
}

TEST_F(GCVTManagerHandlersTest, RecentSynchronizeListsTheTrackersRecordsInOrder)
{
    ConnectionInfoListRV connections;
    ASSERT_EQ(SOAP_OK, Call([&](QCManagerProxy& p) { return p.GetRecentSynchronize(connections); }));
    EXPECT_EQ(connections.mError, "");
    EXPECT_TRUE(connections.mList.empty()) << "no client seen yet";

    GCVTConnectionTracker& tracker = *GCVToolsLayer::GetConnectionTracker();
    // Shared with the tracker, which outlives this test's frame.
    const auto now = std::make_shared<GDateTime>(18, 12, 2026, 9, 30, 5, 1, 1, 0);
    // The function holds a shared pointer and reads the time anew at each call. Adding to the time
    // in the test therefore moves the tracker's clock, and the pointer keeps the value alive for
    // as long as the tracker has the function.
    tracker.SetClock([now] { return *now; });

    // A desktop client of the spoken version that answers the ping.
    soaptest::LoopbackListener desk;
    GCVCClientInfo client;
    client.mUserName = GString::FromUTF8("Jürgen");
    client.mMajorVersion = 1;
    client.mMinorVersion = 2;
    client.mURL = GBuffer("http://127.0.0.1");
    client.mPort = desk.GetPort();
    client.mAdditionalClientInfo = GString::FromUTF8("Monitor №3");
    client.mLanguageCode = GString("enUS");
    // Registration blocks until the client has answered the ping, so the answer must come from
    // another thread. The async policy is needed: a deferred task would only start at get(), after
    // the registration had already given up waiting.
    auto pong = std::async(
        std::launch::async,
        [&]
        {
            const int connection = desk.Accept();
            soaptest::ReceiveHttpMessage(connection);
            soaptest::SendAll(
                connection, soaptest::MakeSoapAnswer("<GCVCC:PingResponse><outPong>eControl-Pong"
                                                     "</outPong></GCVCC:PingResponse>",
                                                     "http://www.velmora.com/QCClientSynchronize", "GCVCC"));
            soaptest::CloseSocket(connection);
        });
    ASSERT_TRUE(tracker.RegisterClient(client, GBuffer("127.0.0.1")).mValue);
    // Joins the thread and passes on an exception from it, before the clock is moved.
    pong.get();

    // A user whose client only asks for files, a minute later.
    now->Add(0, 0, 0, 0, 1, 0);
    tracker.RecordUserActivity(GString("anna"), GBuffer("127.0.0.1"));

    ASSERT_EQ(SOAP_OK, Call([&](QCManagerProxy& p) { return p.GetRecentSynchronize(connections); }));
    EXPECT_EQ(connections.mError, "");
    ASSERT_EQ(connections.mList.size(), 2u);
    EXPECT_EQ(connections.mList[0].mUserName, "Jürgen");
    EXPECT_EQ(connections.mList[0].mIPAddress, "http://127.0.0.1") << "the URL without the port";
    // The clock's 18 December 2026, 9:30:05, with an offset of one hour, written as year, month,
    // day, hour, minute and second followed by the offset.
    EXPECT_EQ(connections.mList[0].mConnected.mDateTime, "D:20261218093005+01'00'");
    EXPECT_FALSE(connections.mList[0].mHasDisconnected);
    EXPECT_EQ(connections.mList[0].mAdditionalClientInfo, "Monitor №3");
    EXPECT_EQ(connections.mList[1].mUserName, "anna");
    EXPECT_EQ(connections.mList[1].mIPAddress, "") << "an activity record has no callback";
    // One minute after the first record, because the clock was moved before the activity was
    // recorded.
    EXPECT_EQ(connections.mList[1].mConnected.mDateTime, "D:20261218093105+01'00'");
    EXPECT_FALSE(connections.mList[1].mHasDisconnected);
    EXPECT_EQ(connections.mList[1].mAdditionalClientInfo, "");

    // The client leaves; its record keeps its place and tells when.
    now->Add(0, 0, 0, 2, 0, 0);
    // The key must be made from the same client data and the same peer address as the
    // registration, or it would not find the record.
    tracker.UnregisterClient(MakeClientKey(client, GBuffer("127.0.0.1")));
    ASSERT_EQ(SOAP_OK, Call([&](QCManagerProxy& p) { return p.GetRecentSynchronize(connections); }));
    ASSERT_EQ(connections.mList.size(), 2u) << "the list is filled afresh, not appended to";
    EXPECT_TRUE(connections.mList[0].mHasDisconnected);
    // The clock stood at 9:31:05 when the two hours were added, which gives 11:31:05. The time of
    // connection stays as it was.
    EXPECT_EQ(connections.mList[0].mDisconnected.mDateTime, "D:20261218113105+01'00'");
    EXPECT_EQ(connections.mList[0].mConnected.mDateTime, "D:20261218093005+01'00'");
    EXPECT_EQ(connections.mList[1].mUserName, "anna");
}

TEST_F(GCVTManagerHandlersTest, HostInfoNamesTheRunningSynchronisationServer)
{
    // The server listens on every interface, but only its answer is read.
    const int port = StartClientServerInLayer();
    // The port is chosen at run time, and the comparisons below need a server that really started.
    ASSERT_GT(port, 0);

    HostInfo host;
    ASSERT_EQ(SOAP_OK, Call([&](QCManagerProxy& p) { return p.GetSyncServerHostInfo(host); }));
    EXPECT_EQ(host.mPort, port);
    GString hostname;
    PLinuxPlatform::GetHostName(hostname);
    EXPECT_EQ(host.mHostname, StringToSoap(hostname));
    // Host name and address depend on the machine, so the expected values are asked from the same
    // sources and not written down.
    GString primary;
    GNNetworkConfiguration().GetPrimaryAddress(primary);
    EXPECT_EQ(host.mIP, StringToSoap(primary));
    // Two empty strings would also be equal, so the comparison alone does not show that an address
    // was found.
    EXPECT_FALSE(host.mIP.empty());
}

TEST_F(GCVTManagerHandlersTest, EveryCallIsLoggedWithItsArgument)
{
    dumptest::DumpScope scope;
    const std::string log = mScratch / "dump.log";
    GDump::gDump.SetFilePath(GPathName(log.c_str()));
    GDump::gDump.SetFileOutput(true);
    UserRV added;
    // Both calls are refused, the first for a name in use and the second for an unknown group. The
    // results are ignored, since a call has to be logged whether or not it succeeds.
    Call([&](QCManagerProxy& p) { return p.AddUser("Admin", added); });
    StringRV name;
    Call([&](QCManagerProxy& p) { return p.GetGroupName("g1", name); });
    // File output is turned off before the file is read, so nothing more is written to it while
    // the text is checked.
    GDump::gDump.SetFileOutput(false);

    const std::string text = dumptest::ReadFile(log);
    EXPECT_NE(text.find("QCManagerService::AddUser( Admin )\n"), std::string::npos) << text;
    EXPECT_NE(text.find("QCManagerService::GetGroupName( g1 )\n"), std::string::npos) << text;
}

TEST(MapManagementErrorTest, ClassifiesTheExceptionInFlight)
{
    // This test has no fixture, so it sets up the framework itself, and the messages are
    // registered after it. Without them the message number could not be looked up.
    GBasicFramework framework;
    RegisterManagementMessages();
    struct Case
    {
        std::function<void()> raise;
        std::string error;
    };
    // An empty error stands for an exception without a message number. Such a case is checked for
    // the general sentence, whether it throws a standard exception or a plain number.
    const Case cases[] = {
        {[] { throw GException(kMsgInvalidGroup); }, "s 5206021 0"},
        {[] { throw std::runtime_error("boom"); }, ""},
        {[] { throw 7; }, ""},
    };
    for (const Case& c : cases)
    {
        ReturnValue answer;
        try
        {
            c.raise();
        }
        catch (...)
        {
            // The function takes no exception as an argument and looks at the one being handled,
            // so it may only be called inside a catch block. Catching everything here also covers
            // types that are not exceptions, such as the number 7.
            MapManagementError(answer);
        }
        if (!c.error.empty())
            EXPECT_EQ(answer.mError, c.error);
        else
        {
            // A literal message: its text is the fixed English sentence.
            EXPECT_NE(answer.mError.find(kUnsupportedServerException), std::string::npos) << answer.mError;
            EXPECT_NE(answer.mError.rfind("s 5206", 0), 0u);
        }
    }
}

} // namespace
