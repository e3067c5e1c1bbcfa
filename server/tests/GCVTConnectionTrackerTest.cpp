/*
 * Checks the tracker's bookkeeping of clients without any network traffic, with a clock that the
 * tests move by hand. The key of a client joins user, URL, port and peer address; registering,
 * subscribing, unregistering and reports of activity change the entries, and the tests read them
 * back through the lists the tracker fills. The clock function reads the fixture's mNow at each
 * call, so Advance ages what was recorded before. The clean-up fixture adds a dump log file, since
 * cleaning both removes entries and writes lines about them.
 */
#include "server/clients/GCVTConnectionTracker.h"

#include "foundation/core/GBuffer.h"
#include "foundation/tests/support/DumpTestSupport.h"
#include "foundation/tests/support/FoundationTest.h"
#include "foundation/tests/support/ScratchFolder.h"
#include "server/settings/GCVTPreferences.h"
#include "support/TrackerRecords.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
GCVTClientKey Key(const char* user, const char* url, int32_t port, const char* peer = "127.0.0.1")
{
    return TrackerKey(user, url, port, peer);
}

GCVTConnectionInfo Client(const GCVTClientKey& key, bool disconnected = false)
{
    GCVTConnectionInfo info = TrackerRecord(key);
    info.mAdditionalClientInfo = GString("Monitor 3");
    info.mDisconnected = disconnected;
    return info;
}

std::vector<int32_t> Codes(const GTable<int32_t>& codes)
{
    return std::vector<int32_t>(codes.begin(), codes.end());
}

class GCVTConnectionTrackerTest : public FoundationTest
{
protected:
    void SetUp() override
    {
        // The lambda refers to the fixture, not to a copy of the time. mNow is declared before
        // mTracker and so is destroyed after it.
        mTracker.SetClock([this] { return mNow; });
    }

    // Moves the tracker's clock on.
    void Advance(int32_t seconds) { mNow.Add(0, 0, 0, 0, 0, seconds); }

    int Count()
    {
        GTable<GCVTConnectionInfo> all;
        mTracker.GetConnections(all);
        return all.GetCount();
    }

    GDateTime mNow{1, 6, 2026, 12, 0, 0, true};
    GCVTConnectionTracker mTracker;
};

TEST_F(GCVTConnectionTrackerTest, OnlyVersionOneTwoIsSupported)
{
    EXPECT_TRUE(IsSupportedClientVersion(1, 2));
    // Each pair differs from 1.2 in one number only, so both the major and the minor version have
    // to match exactly.
    for (const auto& [major, minor] :
         std::vector<std::pair<int, int>>{{1, 1}, {1, 3}, {2, 2}, {0, 2}, {1, 0}})
        EXPECT_FALSE(IsSupportedClientVersion(major, minor)) << major << "." << minor;
}

TEST_F(GCVTConnectionTrackerTest, RegistrationReplacesTheSameClientsEntry)
{
    const GCVTClientKey key = Key("anna", "http://desk", 4000);
    mTracker.RecordRegistration(Client(key));
    mTracker.AddSubscription(key, 5);
    mTracker.MarkUpdateFailed(Client(key));
    EXPECT_TRUE(mTracker.NeedsReconnect(key));

    mTracker.RecordRegistration(Client(key));
    GTable<GCVTConnectionInfo> all;
    mTracker.GetConnections(all);
    ASSERT_EQ(all.GetCount(), 1);
    EXPECT_TRUE(all[0].mSubscriptions.IsEmpty());
    EXPECT_FALSE(all[0].mDisconnected);
    EXPECT_FALSE(mTracker.NeedsReconnect(key));
}

TEST_F(GCVTConnectionTrackerTest, ClientsAreMatchedOnlyFromTheirOwnAddress)
{
    const GCVTClientKey mine = Key("anna", "http://127.0.0.2", 4000, "127.0.0.1");
    // Only the peer address differs, and it equals the host in the URL text. Naming an address in
    // the URL must not be enough to reach the entry of someone else.
    const GCVTClientKey stranger = Key("anna", "http://127.0.0.2", 4000, "127.0.0.2");
    mTracker.RecordRegistration(Client(mine));
    mTracker.AddSubscription(mine, 5);

    mTracker.UnregisterClient(stranger);
    mTracker.AddSubscription(stranger, 29);
    EXPECT_FALSE(mTracker.IsRegistered(stranger));
    EXPECT_TRUE(mTracker.NeedsReconnect(stranger));

    GTable<GCVTConnectionInfo> connections;
    mTracker.GetUserConnections(GString("anna"), connections);
    ASSERT_EQ(connections.GetCount(), 1);
    EXPECT_EQ(Codes(connections[0].mSubscriptions), std::vector<int32_t>{5});
    EXPECT_FALSE(mTracker.NeedsReconnect(mine));
}

TEST_F(GCVTConnectionTrackerTest, SubscriptionsHoldEachCodeOnceAndUsersComeOnceWithTheUnion)
{
    const GCVTClientKey first = Key("anna", "http://a", 4000);
    const GCVTClientKey second = Key("anna", "http://b", 4001);
    const GCVTClientKey other = Key("bert", "http://c", 4002);
    for (const GCVTClientKey& key : {first, second, other})
        mTracker.RecordRegistration(Client(key));
    mTracker.AddSubscription(first, 5);
    mTracker.AddSubscription(first, 5);
    mTracker.AddSubscription(second, 29);
    // The second client subscribes to a code the first one already has. Per user, {5} and {29, 5}
    // become {5, 29}, with 5 only once.
    mTracker.AddSubscription(second, 5);
    mTracker.AddSubscription(other, 42);

    GTable<GCVTConnectionInfo> connections;
    mTracker.GetUserConnections(GString("anna"), connections);
    ASSERT_EQ(connections.GetCount(), 2);
    EXPECT_EQ(Codes(connections[0].mSubscriptions), std::vector<int32_t>{5});

    GTable<GCVTSubscribedUser> users;
    mTracker.GetSubscribedUsers(users);
    ASSERT_EQ(users.GetCount(), 2);
    EXPECT_TRUE(users[0].mUserName == GString("anna"));
    EXPECT_EQ(Codes(users[0].mCodes), (std::vector<int32_t>{5, 29}));
    EXPECT_TRUE(users[1].mUserName == GString("bert"));
    EXPECT_EQ(Codes(users[1].mCodes), std::vector<int32_t>{42});
}

TEST_F(GCVTConnectionTrackerTest, ActiveConnectionsComeByUserAndStayAsHandedOut)
{
    const GCVTClientKey first = Key("anna", "http://a", 4000);
    const GCVTClientKey other = Key("bert", "http://c", 4002);
    const GCVTClientKey idle = Key("carl", "http://d", 4003);
    const GCVTClientKey second = Key("anna", "http://b", 4001);
    // anna's second client registers last, after other users, so her two connections are side by
    // side in the result only if it is grouped by user.
    for (const GCVTClientKey& key : {first, other, idle, second})
        mTracker.RecordRegistration(Client(key));
    for (const GCVTClientKey& key : {first, other, second})
        mTracker.AddSubscription(key, 5);

    std::vector<std::shared_ptr<const GCVTConnectionInfo>> connections;
    // User i owns the connections from starts[i] up to but not including starts[i + 1], and the
    // last value is the total. Here {0, 2, 3} gives anna positions 0 and 1 and bert position 2.
    std::vector<int> starts;
    mTracker.GetActiveConnectionsByUser(connections, starts);
    // Users as GetSubscribedUsers lists them; carl subscribed to nothing.
    ASSERT_EQ(starts, (std::vector<int>{0, 2, 3}));
    ASSERT_EQ(connections.size(), 3u);
    EXPECT_EQ(connections[0]->mPort, 4000);
    EXPECT_EQ(connections[1]->mPort, 4001);
    EXPECT_TRUE(connections[2]->mUserName == GString("bert"));
    GTable<GCVTSubscribedUser> users;
    mTracker.GetSubscribedUsers(users);
    ASSERT_EQ(users.GetCount(), 2);
    EXPECT_TRUE(users[0].mUserName == GString("anna"));

    // What was handed out does not change with the entries.
    mTracker.AddSubscription(first, 29);
    // Unregistering marks the tracker's entry as disconnected; the record handed out earlier must
    // not show it, so a caller can go on using its list while clients come and go.
    mTracker.UnregisterClient(second);
    EXPECT_EQ(Codes(connections[0]->mSubscriptions), std::vector<int32_t>{5});
    EXPECT_FALSE(connections[1]->mDisconnected);
    std::vector<std::shared_ptr<const GCVTConnectionInfo>> now;
    // starts still holds the earlier values, so the result {0, 1, 2} also shows that the call
    // replaces the content and does not append.
    mTracker.GetActiveConnectionsByUser(now, starts);
    EXPECT_EQ(starts, (std::vector<int>{0, 1, 2}));
    ASSERT_EQ(now.size(), 2u);
    EXPECT_EQ(Codes(now[0]->mSubscriptions), (std::vector<int32_t>{5, 29}));
    EXPECT_TRUE(now[1]->mUserName == GString("bert"));
    // An entry that did not change is handed out as it was, not copied.
    EXPECT_EQ(now[1], connections[2]);
}

TEST_F(GCVTConnectionTrackerTest, DisconnectedEntriesAreRegisteredButNotActive)
{
    const GCVTClientKey refused = Key("anna", "http://a", 4000);
    mTracker.RecordRegistration(Client(refused, true));
    mTracker.AddSubscription(refused, 5);
    EXPECT_TRUE(mTracker.IsRegistered(refused));
    EXPECT_FALSE(mTracker.HasConnectedClients());
    GTable<GCVTConnectionInfo> connections;
    mTracker.GetUserConnections(GString("anna"), connections);
    EXPECT_EQ(connections.GetCount(), 0);

    const GCVTClientKey leaving = Key("bert", "http://b", 4001);
    mTracker.RecordRegistration(Client(leaving));
    mTracker.AddSubscription(leaving, 5);
    EXPECT_TRUE(mTracker.HasConnectedClients());
    mTracker.UnregisterClient(leaving);
    EXPECT_FALSE(mTracker.HasConnectedClients());
    // Unregistering keeps the entry, so the client is still known until CleanConnections removes
    // it for its age.
    EXPECT_TRUE(mTracker.IsRegistered(leaving));
    EXPECT_TRUE(mTracker.NeedsReconnect(Key("carl", "http://c", 1)));
}

TEST_F(GCVTConnectionTrackerTest, ActivityIsOneRecordPerUser)
{
    mTracker.RecordUserActivity(GString("anna"), GBuffer("127.0.0.1"));
    Advance(5);
    // The same user again, five seconds later: the existing record takes the new time, 12:00:05,
    // and no second one is added.
    mTracker.RecordUserActivity(GString("anna"), GBuffer("127.0.0.1"));
    mTracker.RecordUserActivity(GString("bert"), GBuffer("127.0.0.1"));
    GTable<GCVTConnectionInfo> all;
    mTracker.GetConnections(all);
    ASSERT_EQ(all.GetCount(), 2);
    EXPECT_TRUE(all[0].mUserName == GString("anna"));
    EXPECT_TRUE(all[0].mConnected == mNow);
    EXPECT_EQ(all[0].mPort, -1);
}

TEST_F(GCVTConnectionTrackerTest, OnePeerHoldsABoundedNumberOfRegistrations)
{
    // Three registrations more than one peer may hold. The ports count up from 1000, so they tell
    // in which order the entries came.
    for (int i = 0; i < GCVTConnectionTracker::kGreatestEntriesPerPeer + 3; ++i)
        mTracker.RecordRegistration(Client(Key("user", "http://a", 1000 + i, "127.0.0.9")));
    mTracker.RecordRegistration(Client(Key("anna", "http://a", 4000, "127.0.0.1")));
    GTable<GCVTConnectionInfo> all;
    mTracker.GetConnections(all);
    ASSERT_EQ(all.GetCount(), GCVTConnectionTracker::kGreatestEntriesPerPeer + 1);
    // The oldest went first.
    EXPECT_EQ(all[0].mPort, 1003);
    EXPECT_TRUE(all[all.GetCount() - 1].mUserName == GString("anna"));
}

TEST_F(GCVTConnectionTrackerTest, EndpointIsThePeerAddressWithTheRegisteredPort)
{
    GCVTConnectionInfo info = Client(Key("anna", "http://elsewhere.example", 4000, "127.0.0.1"));
    EXPECT_TRUE(info.GetCallbackEndpoint() == GBuffer("http://127.0.0.1:4000"));
    info.mPeerAddress = GBuffer("::1");
    // An IPv6 address needs brackets in a URL, because its own colons would run into the one
    // before the port.
    EXPECT_TRUE(info.GetCallbackEndpoint() == GBuffer("http://[::1]:4000"));
}

class GCVTConnectionTrackerCleanUpTest : public GCVTConnectionTrackerTest
{
protected:
    void SetUp() override
    {
        GCVTConnectionTrackerTest::SetUp();
        using GDump::gDump;
        gDump.SetFilePath(GPathName(GString((mScratch / "dump.log").c_str())));
        gDump.SetFileOutput(true);
    }

    std::string Log() { return dumptest::ReadFile(mScratch / "dump.log"); }

    dumptest::DumpScope mDumpScope;
    ScratchFolder mScratch;
};

TEST_F(GCVTConnectionTrackerCleanUpTest, OldAndSilentEntriesGo)
{
    const GCVTClientKey gone = Key("anna", "http://gone", 4000);
    const GCVTClientKey silent = Key("bert", "http://silent", 4001);
    const GCVTClientKey seen = Key("carl", "http://seen", 4002);
    for (const GCVTClientKey& key : {gone, silent, seen})
        mTracker.RecordRegistration(Client(key));
    mTracker.RecordUserActivity(GString("dora"), GBuffer("127.0.0.1"));
    mTracker.UnregisterClient(gone);
    Advance(6 * 3600);
    // Called for its side effect: asking counts as a sign of life and renews carl's time at the
    // six-hour mark.
    mTracker.NeedsReconnect(seen);
    // The clock is now 43201 seconds past the start, one more than 12 hours. bert and dora were
    // last heard of at the start and are too old; carl was last seen only 21601 seconds ago.
    Advance(6 * 3600 + 1);

    GCVTPreferences preferences;
    preferences.mCleanConnectionsInterval = 12;
    mTracker.CleanConnections(preferences);

    GTable<GCVTConnectionInfo> all;
    mTracker.GetConnections(all);
    ASSERT_EQ(all.GetCount(), 1);
    EXPECT_TRUE(all[0].mUserName == GString("carl"));

    const std::string log = Log();
    EXPECT_NE(log.find("GCVTConnectionTracker::Receive : Cleaning out old connections.\n"), std::string::npos)
        << log;
    EXPECT_NE(log.find("anna(http://gone:4000, Monitor 3): connected "), std::string::npos) << log;
    EXPECT_NE(log.find(" - 0 - cleaned\n"), std::string::npos) << log;
    EXPECT_NE(log.find("dora: connected "), std::string::npos) << log;
    // The first full match must also be the last mention, so carl gets exactly one line. Two
    // failed searches would be equal as well, which the ASSERT_NE below rules out.
    EXPECT_EQ(log.find("carl(http://seen:4002, Monitor 3): connected "), log.rfind("carl(")) << log;
    // The seen client's line has no mark.
    const size_t carl = log.find("carl(");
    ASSERT_NE(carl, std::string::npos);
    // Five characters from the separator on: a cleaned entry would have a space in place of the
    // line end.
    EXPECT_EQ(log.substr(log.find(" - ", carl), 5), " - 0\n") << log;
}

TEST_F(GCVTConnectionTrackerCleanUpTest, EntriesWithinTheLimitStay)
{
    const GCVTClientKey left = Key("anna", "http://a", 4000);
    mTracker.RecordRegistration(Client(left));
    mTracker.UnregisterClient(left);
    mTracker.RecordUserActivity(GString("dora"), GBuffer("127.0.0.1"));
    // Exactly 12 hours is still within the default limit, and having unregistered is no reason by
    // itself to be removed.
    Advance(12 * 3600);
    GCVTPreferences preferences;
    mTracker.CleanConnections(preferences);
    EXPECT_EQ(Count(), 2);
}

TEST_F(GCVTConnectionTrackerCleanUpTest, SwitchedOffCleansNothingAndWritesNothing)
{
    const GCVTClientKey left = Key("anna", "http://a", 4000);
    mTracker.RecordRegistration(Client(left));
    mTracker.UnregisterClient(left);
    Advance(48 * 3600);
    GCVTPreferences preferences;
    preferences.mCleanConnections = false;
    mTracker.CleanConnections(preferences);
    EXPECT_EQ(Count(), 1);
    // Not even the heading line about old connections appears.
    EXPECT_EQ(Log(), "");
}
} // namespace
