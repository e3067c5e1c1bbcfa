// Which entries the connection tracker gives up when a bound is reached:
// activity records of many users behind one address leave that address's
// clients alone, and a full address or table drops disconnected, failed and
// silent clients before those that keep calling, logging each one.

#include "server/clients/GCVTConnectionTracker.h"

#include "foundation/tests/support/DumpTestSupport.h"
#include "foundation/tests/support/FoundationTest.h"
#include "foundation/tests/support/ScratchFolder.h"
#include "server/settings/GCVTPreferences.h"
#include "support/LogLines.h"
#include "support/TrackerRecords.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Tests bring the tracker to one of its bounds and check who is left, by asking IsRegistered, by
// the table order that Ports returns and by the log lines that Drops extracts. The keys built here
// share one URL, so the user, port and peer address tell clients apart. A call to NeedsReconnect
// is also a way to mark a client as just heard of, so the order of such calls decides who is
// dropped first. The log goes to a scratch file that SetUp opens before anything is registered.
GCVTClientKey Key(const std::string& user, int32_t port, const std::string& peer)
{
    return TrackerKey(user, "http://desk", port, peer);
}

GCVTConnectionInfo Client(const GCVTClientKey& key)
{
    return TrackerRecord(key);
}

class TrackerEvictionTest : public FoundationTest
{
protected:
    void SetUp() override
    {
        GDump::gDump.SetFilePath(GPathName(GString((mScratch / "dump.log").c_str())));
        GDump::gDump.SetFileOutput(true);
    }

    void Register(const GCVTClientKey& key, int32_t code = 5)
    {
        // Registration comes first because it discards the subscriptions the client had; the other
        // way round, the code would be lost.
        mTracker.RecordRegistration(Client(key));
        mTracker.AddSubscription(key, code);
    }

    // The log lines that report a dropped entry.
    std::vector<std::string> Drops()
    {
        std::vector<std::string> drops;
        for (const std::string& line : LogLines(dumptest::ReadFile(mScratch / "dump.log")))
        {
            // Up to the times, which follow.
            const size_t start = line.find(" GCVTConnectionTracker: ");
            // If the tracker's name is not in the line, start is npos and this search gives npos
            // too, so the line is skipped before substr could be called with a bad position.
            const size_t times = line.find(": connected ", start);
            if (line.find(", dropping ") != std::string::npos && times != std::string::npos)
                drops.push_back(line.substr(start, times + 12 - start));
        }
        return drops;
    }

    // Ports come in table order, which the tests use to check the sequence of entries. An entry
    // made by user activity alone shows as -1.
    std::vector<int32_t> Ports()
    {
        GTable<GCVTConnectionInfo> all;
        mTracker.GetConnections(all);
        std::vector<int32_t> ports;
        for (const GCVTConnectionInfo& info : all)
            ports.push_back(info.mPort);
        return ports;
    }

    dumptest::DumpScope mDumpScope;
    ScratchFolder mScratch;
    // Declared last and so destroyed first, while the folder with the log still exists.
    GCVTConnectionTracker mTracker;
};

TEST_F(TrackerEvictionTest, ManyUsersBehindOneAddressLeaveItsClientRegistered)
{
    const GCVTClientKey desk = Key("anna", 4000, "10.1.1.1");
    Register(desk);
    for (int i = 0; i < 300; ++i)
        mTracker.RecordUserActivity(GString(("user" + std::to_string(i)).c_str()), desk.mPeerAddress);
    // The entry is still there, wants no new connection and counts as connected, so 300 users at
    // its address have not touched it.
    EXPECT_TRUE(mTracker.IsRegistered(desk));
    EXPECT_FALSE(mTracker.NeedsReconnect(desk));
    EXPECT_TRUE(mTracker.HasConnectedClients());
    EXPECT_TRUE(Drops().empty());
}

TEST_F(TrackerEvictionTest, AFullAddressDropsGoneThenSilentClientsBeforeLiveOnes)
{
    const std::string peer = "10.2.2.2";
    const int32_t full = GCVTConnectionTracker::kGreatestEntriesPerPeer;
    // Ends exactly at the bound, so nothing has been dropped yet.
    for (int32_t port = 1; port <= full; ++port)
        Register(Key("user", port, peer));
    // Port 1 is now heard of least recently; 7 unregistered, 9 failed a push.
    for (int32_t port = 2; port <= full; ++port)
        mTracker.NeedsReconnect(Key("user", port, peer));
    mTracker.UnregisterClient(Key("user", 7, peer));
    mTracker.MarkUpdateFailed(Client(Key("user", 9, peer)));
    // Another address is not affected by this one being full.
    Register(Key("user", 1, "10.3.3.3"));

    // Four newcomers need four places. The unregistered 7 and the failed 9 go first, then the live
    // clients heard of least recently, 1 and 2.
    for (int32_t port = full + 1; port <= full + 4; ++port)
        Register(Key("user", port, peer));

    const std::vector<int32_t> ports = Ports();
    // The full address keeps its 4096 entries, and the one client at the other address makes 4097.
    EXPECT_EQ(static_cast<int>(ports.size()), full + 1);
    for (const int32_t gone : {1, 2, 7, 9})
        EXPECT_FALSE(mTracker.IsRegistered(Key("user", gone, peer))) << gone;
    EXPECT_TRUE(mTracker.IsRegistered(Key("user", 3, peer)));
    EXPECT_TRUE(mTracker.IsRegistered(Key("user", 1, "10.3.3.3")));
    // The table order stays that of the registrations.
    EXPECT_EQ(std::vector<int32_t>(ports.begin(), ports.begin() + 4), (std::vector<int32_t>{3, 4, 5, 6}));
    EXPECT_EQ(ports.back(), full + 4);

    const std::string held = " GCVTConnectionTracker: 4096 entries held for 10.2.2.2, dropping ";
    // The lines are in the order of the drops: 7, 9, 1, 2. The count reads 4096 in each because a
    // place is freed before the newcomer is added.
    EXPECT_EQ(Drops(), (std::vector<std::string>{
                           held + "user(http://desk:7, ): connected ",
                           held + "user(http://desk:9, ): connected ",
                           held + "user(http://desk:1, ): connected ",
                           held + "user(http://desk:2, ): connected ",
                       }));
}

TEST_F(TrackerEvictionTest, AFullTableDropsTheClientHeardOfLeastRecently)
{
    const int32_t full = GCVTConnectionTracker::kGreatestRegistrations;
    // Below the 4096 allowed for one address, so the table bound is reached first: 100000 clients
    // spread over 25 addresses. Client 3999 is the last at the first address and 4000 the first at
    // the second.
    const int32_t perPeer = 4000;
    for (int32_t i = 0; i < full; ++i)
        mTracker.RecordRegistration(Client(Key("u", i, "10.4.0." + std::to_string(i / perPeer))));
    // Client 0 was the oldest; this call makes it the most recently heard of, which leaves client
    // 1 to be dropped.
    mTracker.NeedsReconnect(Key("u", 0, "10.4.0.0"));
    mTracker.RecordRegistration(Client(Key("late", 1, "10.5.0.0")));

    EXPECT_TRUE(mTracker.IsRegistered(Key("u", 0, "10.4.0.0")));
    EXPECT_FALSE(mTracker.IsRegistered(Key("u", 1, "10.4.0.0")));
    EXPECT_TRUE(mTracker.IsRegistered(Key("late", 1, "10.5.0.0")));
    // A fatal check, because indexing an empty vector on the next line would be undefined.
    ASSERT_EQ(Drops().size(), 1u);
    EXPECT_EQ(Drops()[0],
              " GCVTConnectionTracker: 100000 entries held, dropping u(http://desk:1, ): connected ");
}

TEST_F(TrackerEvictionTest, LookupsFollowReplacementsAndRemovals)
{
    const GCVTClientKey first = Key("anna", 1, "10.6.6.6");
    const GCVTClientKey second = Key("bert", 2, "10.6.6.6");
    const GCVTClientKey third = Key("anna", 3, "10.7.7.7");
    Register(first, 5);
    Register(second, 29);
    mTracker.RecordUserActivity(GString("carl"), GBuffer("10.6.6.6"));
    Register(third, 30);
    // Registering again puts the client last and drops its subscriptions.
    mTracker.RecordRegistration(Client(first));
    // The table goes from 1, 2, -1, 3 to 2, -1, 3, 1 with the new registration, and to 2, 3, 1, -1
    // here, as renewed activity moves that entry to the end as well.
    mTracker.RecordUserActivity(GString("carl"), GBuffer("10.6.6.6"));
    EXPECT_EQ(Ports(), (std::vector<int32_t>{2, 3, 1, -1}));

    GTable<GCVTSubscribedUser> users;
    mTracker.GetSubscribedUsers(users);
    // Port 1 lost its subscription by registering again, so the "anna" in this list comes from
    // port 3.
    ASSERT_EQ(users.GetCount(), 2);
    EXPECT_TRUE(users[0].mUserName == GString("bert"));
    EXPECT_TRUE(users[1].mUserName == GString("anna"));

    mTracker.AddSubscription(first, 41);
    GTable<GCVTConnectionInfo> anna;
    mTracker.GetUserConnections(GString("anna"), anna);
    ASSERT_EQ(anna.GetCount(), 2);
    // The connections of one user keep the table order, so the client that registered again
    // follows port 3.
    EXPECT_EQ(anna[0].mPort, 3);
    EXPECT_EQ(anna[1].mPort, 1);

    mTracker.UnregisterClient(third);
    // The same table is passed again and holds one entry afterwards, so the call replaces the
    // contents and does not append.
    mTracker.GetUserConnections(GString("anna"), anna);
    ASSERT_EQ(anna.GetCount(), 1);
    EXPECT_EQ(anna[0].mPort, 1);

    GCVTPreferences preferences;
    mTracker.SetClock(
        []
        {
            GDateTime later(true);
            // 24 * 3600 seconds put the tracker's clock a day ahead, so the entries age without
            // any waiting.
            later.Add(0, 0, 0, 0, 0, 24 * 3600);
            return later;
        });
    mTracker.CleanConnections(preferences);
    EXPECT_TRUE(Ports().empty());
    EXPECT_FALSE(mTracker.HasConnectedClients());
    // The lists by user and by subscription must empty along with the table. Both tables still
    // hold earlier results, so a count of 0 also shows that they were cleared.
    mTracker.GetSubscribedUsers(users);
    EXPECT_EQ(users.GetCount(), 0);
    mTracker.GetUserConnections(GString("anna"), anna);
    EXPECT_EQ(anna.GetCount(), 0);
}
} // namespace
