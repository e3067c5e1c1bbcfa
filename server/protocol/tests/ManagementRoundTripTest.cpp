/*
 * Calls the management service through QCManagerProxy over a loopback HTTP connection and checks
 * both directions of the trip. A test loads the answer fields of mService, makes a call through
 * RoundTrip, then compares the caller's out argument with the loaded answer and the recorded
 * argument with what was sent. mService lasts for a whole test, so answers and recorded arguments
 * carry over from one call to the next until something overwrites them.
 */
#include "support/RecordingManagerService.h"
#include "support/ServeOnce.h"

#include "protocol/management/proxy/QCManagerProxy.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using GCVAServiceSoap::QCManagerProxy;

GCVAServiceSoap::User MakeUser(const char* logon, const char* display)
{
    GCVAServiceSoap::User user;
    user.mLogonName = logon;
    user.mDisplayName = display;
    return user;
}

// Gives each list its own contents, so that a list arriving in the wrong member shows up. The name
// holds a two-byte UTF-8 character and the markup characters &, < and >, which must be escaped in
// XML and come back unescaped. The empty entry in mExcludeGroups must survive as an entry instead
// of being dropped.
GCVAServiceSoap::GroupInfo MakeGroup()
{
    GCVAServiceSoap::GroupInfo group;
    group.mGroupId = "0123456789abcdef0123456789abcdef";
    group.mGroupName = "Pr\xC3\xA9press & <Design>";
    group.mIncludeOption = 1;
    group.mIncludeUsers = {MakeUser("A", "Ann"), MakeUser("B", "")};
    group.mIncludeGroups = {"staff"};
    group.mExcludeUsers = {MakeUser("C", "Carl")};
    group.mExcludeGroups = {"guests", ""};
    group.mDatabasePaths = {"/srv/presets/a", "/srv/presets/b"};
    group.mRestrictedPresetTypes = {"Workspaces", "ActionLists"};
    return group;
}

// List sizes are asserted before users are read by index, because reading past a shorter list
// would be undefined. A failed ASSERT leaves this function only, and the calling test goes on.
// Both groups need at least one excluded user, since element 0 is read after a check that the
// sizes match.
void ExpectSameGroup(const GCVAServiceSoap::GroupInfo& a, const GCVAServiceSoap::GroupInfo& b)
{
    EXPECT_EQ(a.mGroupId, b.mGroupId);
    EXPECT_EQ(a.mGroupName, b.mGroupName);
    EXPECT_EQ(a.mIncludeOption, b.mIncludeOption);
    ASSERT_EQ(a.mIncludeUsers.size(), b.mIncludeUsers.size());
    for (size_t i = 0; i < a.mIncludeUsers.size(); ++i)
    {
        EXPECT_EQ(a.mIncludeUsers[i].mLogonName, b.mIncludeUsers[i].mLogonName);
        EXPECT_EQ(a.mIncludeUsers[i].mDisplayName, b.mIncludeUsers[i].mDisplayName);
    }
    EXPECT_EQ(a.mIncludeGroups, b.mIncludeGroups);
    ASSERT_EQ(a.mExcludeUsers.size(), b.mExcludeUsers.size());
    EXPECT_EQ(a.mExcludeUsers[0].mDisplayName, b.mExcludeUsers[0].mDisplayName);
    EXPECT_EQ(a.mExcludeGroups, b.mExcludeGroups);
    EXPECT_EQ(a.mDatabasePaths, b.mDatabasePaths);
    EXPECT_EQ(a.mRestrictedPresetTypes, b.mRestrictedPresetTypes);
}

// One call of the proxy against a freshly served skeleton.
class ManagementRoundTripTest : public ::testing::Test
{
protected:
    // Serves a single connection on mService, runs call with a proxy aimed at it and returns the
    // proxy's status. The serving side's own result is checked here, so a caller that expects a
    // failure must pass the matching code. The checks are EXPECT ones because ASSERT cannot be
    // used in a function that returns a value.
    template <class Call> int RoundTrip(Call call, int expectedServeResult = SOAP_OK)
    {
        ServedConnection connection(mService);
        EXPECT_TRUE(connection.IsBound());
        QCManagerProxy proxy;
        // gSOAP takes a positive timeout as seconds, so a side that stops answering fails the test
        // instead of hanging it.
        proxy.recv_timeout = 30;
        proxy.send_timeout = 30;
        // soap_endpoint is a plain pointer, so the text needs a named string that outlives the
        // call; a temporary would be gone by then.
        std::string endpoint = "http://127.0.0.1:" + std::to_string(connection.GetPort());
        proxy.soap_endpoint = endpoint.c_str();
        int status = call(proxy);
        // Waiting for the serving side comes before its result is read and before the caller looks
        // at the arguments recorded in mService.
        connection.Join();
        EXPECT_EQ(expectedServeResult, connection.GetResult());
        return status;
    }

    RecordingManagerService mService;
};

TEST_F(ManagementRoundTripTest, UsersAndGroupIds)
{
    mService.mUserList.mUsers = {MakeUser("J\xC3\x9CRGEN", "J\xC3\xBCrgen M\xC3\xBCller"), MakeUser("X", "")};
    GCVAServiceSoap::UserListRV users;
    EXPECT_EQ(0, RoundTrip([&](QCManagerProxy& p) { return p.GetUserNames(users); }));
    ASSERT_EQ(2u, users.mUsers.size());
    EXPECT_EQ("J\xC3\xBCrgen M\xC3\xBCller", users.mUsers[0].mDisplayName);
    EXPECT_EQ("", users.mUsers[1].mDisplayName);

    mService.mUser.mUser = MakeUser("BOB", "Bob");
    GCVAServiceSoap::UserRV added;
    EXPECT_EQ(0, RoundTrip([&](QCManagerProxy& p) { return p.AddUser("bob", added); }));
    EXPECT_EQ("bob", mService.mTextArgument);
    EXPECT_EQ("BOB", added.mUser.mLogonName);
    EXPECT_EQ("", added.mError);

    mService.mStringList.mStringList = {"g1", "g2", "g3"};
    GCVAServiceSoap::StringListRV removed;
    EXPECT_EQ(0, RoundTrip([&](QCManagerProxy& p) { return p.RemoveUser(MakeUser("BOB", "Bob"), removed); }));
    EXPECT_EQ("Bob", mService.mUserArgument.mDisplayName);
    EXPECT_EQ(mService.mStringList.mStringList, removed.mStringList);

    GCVAServiceSoap::StringListRV ids;
    EXPECT_EQ(0, RoundTrip([&](QCManagerProxy& p) { return p.GetGroupIds(ids); }));
    EXPECT_EQ(mService.mStringList.mStringList, ids.mStringList);
}

TEST_F(ManagementRoundTripTest, Groups)
{
    mService.mString.mString = "Name";
    GCVAServiceSoap::StringRV name;
    EXPECT_EQ(0, RoundTrip([&](QCManagerProxy& p) { return p.GetGroupName("id1", name); }));
    EXPECT_EQ("id1", mService.mTextArgument);
    EXPECT_EQ("Name", name.mString);

    mService.mGroupInfo.mGroupInfo = MakeGroup();
    GCVAServiceSoap::GroupInfoRV info;
    EXPECT_EQ(0, RoundTrip([&](QCManagerProxy& p) { return p.GetGroupInfo("id1", info); }));
    ExpectSameGroup(MakeGroup(), info.mGroupInfo);

    // An error text in the record is plain data to the transport: the call still returns 0 and the
    // text arrives in mError.
    mService.mReturnValue.mError = "s 5206025 0";
    GCVAServiceSoap::ReturnValue updated;
    EXPECT_EQ(0, RoundTrip([&](QCManagerProxy& p) { return p.UpdateGroupInfo(MakeGroup(), updated); }));
    ExpectSameGroup(MakeGroup(), mService.mGroupArgument);
    EXPECT_EQ("s 5206025 0", updated.mError);

    GCVAServiceSoap::StringRV newId;
    // UpdateGroupInfo has left an equal group here; without the reset the next comparison would
    // pass even if AddGroup delivered nothing.
    mService.mGroupArgument = GCVAServiceSoap::GroupInfo();
    EXPECT_EQ(0, RoundTrip([&](QCManagerProxy& p) { return p.AddGroup(MakeGroup(), newId); }));
    ExpectSameGroup(MakeGroup(), mService.mGroupArgument);
    EXPECT_EQ("Name", newId.mString);

    GCVAServiceSoap::StringRV duplicated;
    EXPECT_EQ(0, RoundTrip([&](QCManagerProxy& p) { return p.DuplicateGroup("id2", duplicated); }));
    EXPECT_EQ("id2", mService.mTextArgument);

    mService.mStringList.mStringList = {};
    GCVAServiceSoap::StringListRV remaining;
    // The old entry shows that an empty answer replaces the caller's list and is not merely added
    // to it.
    remaining.mStringList = {"stale"};
    EXPECT_EQ(0, RoundTrip([&](QCManagerProxy& p) { return p.RemoveGroup("id3", remaining); }));
    EXPECT_EQ("id3", mService.mTextArgument);
    EXPECT_TRUE(remaining.mStringList.empty());
}

TEST_F(ManagementRoundTripTest, PathsConnectionsAndServerFacts)
{
    mService.mLngString.mLngString = "s 5206020 1 S 4 /a b";
    GCVAServiceSoap::LngStringRV checked;
    EXPECT_EQ(0, RoundTrip([&](QCManagerProxy& p) { return p.CheckPath("/a b", checked); }));
    EXPECT_EQ("/a b", mService.mTextArgument);
    EXPECT_EQ("s 5206020 1 S 4 /a b", checked.mLngString);

    GCVAServiceSoap::ConnectionInfo connection;
    connection.mUserName = "bob";
    connection.mIPAddress = "10.0.0.9";
    connection.mConnected.mDateTime = "D:20261217230509+01'00'";
    connection.mHasDisconnected = true;
    connection.mAdditionalClientInfo = "line one\nline two";
    // The second, default entry shows that a flag set in the first does not carry over while the
    // list is read.
    mService.mConnections.mList = {connection, GCVAServiceSoap::ConnectionInfo()};
    GCVAServiceSoap::ConnectionInfoListRV recent;
    EXPECT_EQ(0, RoundTrip([&](QCManagerProxy& p) { return p.GetRecentSynchronize(recent); }));
    ASSERT_EQ(2u, recent.mList.size());
    EXPECT_EQ("D:20261217230509+01'00'", recent.mList[0].mConnected.mDateTime);
    EXPECT_TRUE(recent.mList[0].mHasDisconnected);
    EXPECT_EQ("line one\nline two", recent.mList[0].mAdditionalClientInfo);
    EXPECT_FALSE(recent.mList[1].mHasDisconnected);

    mService.mString.mString = std::string(200000, 'r');
    GCVAServiceSoap::StringRV support;
    EXPECT_EQ(0, RoundTrip([&](QCManagerProxy& p) { return p.GetSupportInfo(support); }));
    EXPECT_EQ(mService.mString.mString, support.mString);

    mService.mVersion.mMajor = 26;
    mService.mVersion.mMinor = 1100;
    GCVAServiceSoap::Version version;
    EXPECT_EQ(0, RoundTrip([&](QCManagerProxy& p) { return p.GetVersion(version); }));
    EXPECT_EQ(26, version.mMajor);
    EXPECT_EQ(1100, version.mMinor);

    // 2^32 + 5 would come back as 5 if the port passed through a 32-bit integer at some point.
    mService.mHostInfo.mPort = 4294967296LL + 5;
    mService.mHostInfo.mHostname = "server.local";
    mService.mHostInfo.mIP = "192.168.1.4";
    GCVAServiceSoap::HostInfo host;
    EXPECT_EQ(0, RoundTrip([&](QCManagerProxy& p) { return p.GetSyncServerHostInfo(host); }));
    EXPECT_EQ(4294967296LL + 5, host.mPort);
    EXPECT_EQ("server.local", host.mHostname);
    EXPECT_EQ("192.168.1.4", host.mIP);
}

TEST_F(ManagementRoundTripTest, Preferences)
{
    mService.mPreferences.mWatchDatabases = true;
    mService.mPreferences.mWatchDatabasesInterval = 15;
    mService.mPreferences.mCleanConnections = true;
    mService.mPreferences.mCleanConnectionInterval = -2;
    GCVAServiceSoap::Preferences read;
    EXPECT_EQ(0, RoundTrip([&](QCManagerProxy& p) { return p.GetPreferences(read); }));
    EXPECT_TRUE(read.mWatchDatabases);
    EXPECT_EQ(15, read.mWatchDatabasesInterval);
    EXPECT_TRUE(read.mCleanConnections);
    EXPECT_EQ(-2, read.mCleanConnectionInterval);

    mService.mReturnVal = 7;
    int out = -1;
    // Sends back the record just read, so values are checked in the request direction too. out
    // starts at -1 and must become the service's 7.
    EXPECT_EQ(0, RoundTrip([&](QCManagerProxy& p) { return p.SetPreferences(read, out); }));
    EXPECT_EQ(7, out);
    EXPECT_EQ(15, mService.mPreferencesArgument.mWatchDatabasesInterval);
    EXPECT_TRUE(mService.mPreferencesArgument.mCleanConnections);
}

TEST_F(ManagementRoundTripTest, ServerFaultReachesTheCaller)
{
    // The exception is turned into a SOAP fault on the serving side, hence SOAP_FAULT as the
    // expected result there and a nonzero status for the caller.
    mService.mThrow = true;
    GCVAServiceSoap::Version version;
    EXPECT_NE(0, RoundTrip(
                     [&](QCManagerProxy& p)
                     {
                         int status = p.GetVersion(version);
                         // The fault text belongs to the proxy, which is a local of RoundTrip, so
                         // it has to be read inside the call.
                         EXPECT_STREQ("Unsupported exception while handling server interface",
                                      p.soap_fault_string());
                         return status;
                     },
                     SOAP_FAULT));
    EXPECT_EQ(-1, version.mMajor);
}

} // namespace
