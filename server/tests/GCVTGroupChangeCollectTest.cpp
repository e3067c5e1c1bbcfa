// The collection of a group change runs on copies of the groups and once per
// distinct membership and file-type code: users in the same groups share
// one change, users in other groups get their own.

#include "server/clients/GCVTGroupChangePushes.h"
#include "server/clients/GCVTPushSender.h"

#include "foundation/tests/support/DumpTestSupport.h"
#include "foundation/tests/support/FoundationTest.h"
#include "foundation/tests/support/ScratchFolder.h"
#include "foundation/tests/support/StringTestSupport.h"
#include "server/app/GCVToolsLayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace
{
using string_test::FromUtf8;
using string_test::Utf8;

// Every test user subscribes with this one file-type code. Since a collection is made per distinct
// membership and code, membership alone then decides who shares a change.
constexpr int32_t kActionLists = 5;

// Gives each test two folders, A and B, each holding one file named after its folder. A collected
// list such as {"B.val"} therefore tells by itself which folder was gained or lost.
class GCVTGroupChangeCollectTest : public FoundationTest
{
protected:
    void SetUp() override
    {
        GDump::gDump.SetFilePath(GPathName(GString((mScratch / "dump.log").c_str())));
        GDump::gDump.SetFileOutput(true);
        for (const char* name : {"A", "B"})
        {
            ::mkdir((mScratch / name).c_str(), 0700);
            // The stream is a temporary, so it is flushed and closed at the end of the statement
            // and the file is complete before a test collects. For "A" this writes A/A.val.
            std::ofstream(mScratch / name + "/" + name + ".val") << name;
        }
    }

    // Builds a group whose id is also its name. Option 1 takes the listed users, option 0 takes
    // everybody. Only the include list is filled here; a test that excludes users sets that list
    // itself.
    static GCVTGroupInfo Group(const char* id, int32_t option, const std::vector<std::string>& users,
                               const std::vector<std::string>& folders)
    {
        GCVTGroupInfo group{FromUtf8(id)};
        group.SetGroupName(FromUtf8(id));
        group.SetIncludeOption(option);
        GTable<GCVASUser> members;
        for (const std::string& user : users)
        {
            GString logon = FromUtf8(user);
            // The logon name is stored in upper case and the display name as given: "Carl" becomes
            // the pair CARL and Carl. A subscriber "carl" can therefore only be found through a
            // match that ignores case.
            logon.ToUpper();
            members.Append(GCVASUser(logon, FromUtf8(user)));
        }
        // Setting the list gives the group a user list of its own. Two calls with equal names thus
        // never share one, which the test over several tables depends on.
        group.SetIncludeUsers(members);
        GTable<GString> paths;
        for (const std::string& folder : folders)
            paths.Append(FromUtf8(folder));
        group.SetDatabasePaths(paths);
        return group;
    }

    static GTable<GCVTSubscribedUser> Users(const std::vector<std::string>& names)
    {
        GTable<GCVTSubscribedUser> users;
        for (const std::string& name : names)
        {
            GCVTSubscribedUser user;
            user.mUserName = FromUtf8(name);
            user.mCodes.Append(kActionLists);
            users.Append(user);
        }
        return users;
    }

    // Turns a change into text so that one comparison checks both the files and what happens to
    // them: an added file gives "B.val", a removed one "A.val deleted". The order of the entries
    // counts too.
    static std::vector<std::string> Paths(const GCVTGroupChangeObject::Change& change)
    {
        std::vector<std::string> paths;
        for (const GCVCFileUpdateInfo& entry : change.mPush.mUpdate.mFiles)
            paths.push_back(Utf8(entry.mPath.GetString()) + (entry.mDelete ? " deleted" : ""));
        return paths;
    }

    // Members are destroyed in reverse order, so the layer goes first, then the scratch folder,
    // and the dump scope last. Keep this order if a member is added.
    dumptest::DumpScope mDumpScope;
    ScratchFolder mScratch;
    GCVToolsLayer mLayer{GPathName(), true, GPathName()};
};

TEST_F(GCVTGroupChangeCollectTest, UsersInTheSameGroupsShareOneCollection)
{
    // Team lists anna, bob and Carl (by his display name, in another case
    // for the logon name); the change gives Team the second folder.
    GCVTGroupTable before;
    GCVTGroupTable after;
    const std::string a = mScratch / "A";
    const std::string b = mScratch / "B";
    // Only folder B differs between the two tables. The expected update therefore holds B.val
    // alone, and A.val, which the users already have, is not sent again.
    before.Set(FromUtf8("team"), Group("team", 1, {"anna", "bob", "Carl"}, {a}));
    after.Set(FromUtf8("team"), Group("team", 1, {"anna", "bob", "Carl"}, {a, b}));
    GCVTGroupChangeObject object(Users({"anna", "bob", "carl", "dora"}), before, after);
    std::vector<GCVTGroupChangeObject::UserChange> changes;
    object.Collect(changes);

    ASSERT_EQ(changes.size(), 4u);
    // mChange is compared as a pointer: equal means the very same change object, not just equal
    // contents. That is how the tests tell one shared collection from two that happen to look
    // alike.
    EXPECT_EQ(changes[0].mChange, changes[1].mChange) << "anna and bob are in the same groups";
    EXPECT_EQ(Paths(*changes[0].mChange), (std::vector<std::string>{"B.val"}));
    EXPECT_EQ(changes[0].mChange->mPush.mAttachmentPaths.GetCount(), 1);
    // "carl" matches the logon name CARL.
    EXPECT_EQ(changes[2].mChange, changes[0].mChange);
    // Dora is in no group before or after: nothing changes for her.
    EXPECT_NE(changes[3].mChange, changes[0].mChange);
    EXPECT_TRUE(changes[3].mChange->IsEmpty());
    for (const GCVTGroupChangeObject::UserChange& change : changes)
        EXPECT_FALSE(change.mChange->mFailed);
}

TEST_F(GCVTGroupChangeCollectTest, LeavingAGroupDeletesItsFilesAndAnUnreadableGroupFailsOnlyItsUsers)
{
    const std::string a = mScratch / "A";
    GCVTGroupTable before;
    GCVTGroupTable after;
    // Bob is missing from the later list while the folder stays the same. His files go from A.val
    // to none, so he gets a deletion, and anna, whose files are the same on both sides, gets an
    // empty change.
    before.Set(FromUtf8("team"), Group("team", 1, {"anna", "bob"}, {a}));
    after.Set(FromUtf8("team"), Group("team", 1, {"anna"}, {a}));
    // A relative folder cannot be collected.
    before.Set(FromUtf8("odd"), Group("odd", 1, {"eve"}, {"relative/folder"}));
    // The group is the same before and after, yet eve's change must still be marked as failed. An
    // unchanged record does not excuse a folder that cannot be read.
    after.Set(FromUtf8("odd"), Group("odd", 1, {"eve"}, {"relative/folder"}));
    GCVTGroupChangeObject object(Users({"anna", "bob", "eve"}), before, after);
    std::vector<GCVTGroupChangeObject::UserChange> changes;
    object.Collect(changes);

    ASSERT_EQ(changes.size(), 3u);
    EXPECT_TRUE(changes[0].mChange->IsEmpty());
    EXPECT_EQ(Paths(*changes[1].mChange), (std::vector<std::string>{"A.val deleted"}));
    EXPECT_TRUE(changes[2].mChange->mFailed);
    EXPECT_FALSE(changes[1].mChange->mFailed);
}
TEST_F(GCVTGroupChangeCollectTest, NamesInOtherListsGiveOtherCollections)
{
    const std::string a = mScratch / "A";
    const std::string b = mScratch / "B";
    // Everybody gets A; Extra, new with the change, adds B for fay alone;
    // gus is excluded from Everybody.
    GCVTGroupInfo everybody = Group("all", 0, {}, {a});
    GTable<GCVASUser> excluded;
    excluded.Append(GCVASUser(FromUtf8("GUS"), FromUtf8("gus")));
    everybody.SetExcludeUsers(excluded);
    GCVTGroupTable before;
    before.Set(FromUtf8("all"), everybody);
    // The later table starts as a copy, so "all" is identical on both sides and "extra" is the
    // only difference. Fay has A before and A with B after, which leaves B.val.
    GCVTGroupTable after = before;
    after.Set(FromUtf8("extra"), Group("extra", 1, {"fay"}, {b}));
    GCVTGroupChangeObject object(Users({"eli", "fay", "gus", "hal"}), before, after);
    std::vector<GCVTGroupChangeObject::UserChange> changes;
    object.Collect(changes);

    ASSERT_EQ(changes.size(), 4u);
    EXPECT_TRUE(changes[0].mChange->IsEmpty());
    EXPECT_EQ(changes[3].mChange, changes[0].mChange) << "eli and hal are named nowhere";
    EXPECT_EQ(Paths(*changes[1].mChange), (std::vector<std::string>{"B.val"}));
    // Gus and eli both end with an empty change, but through different memberships: gus is on the
    // exclude list and eli on no list. Sharing goes by membership, not by result, so the objects
    // must differ.
    EXPECT_NE(changes[2].mChange, changes[0].mChange);
    EXPECT_TRUE(changes[2].mChange->IsEmpty()) << "gus has nothing before or after";
}

TEST_F(GCVTGroupChangeCollectTest, ChangesOverTheSameListsAndOverAnotherListFindTheirMembers)
{
    const std::string a = mScratch / "A";
    const std::string b = mScratch / "B";
    // Copies of the groups share their user lists, as the stored groups
    // and their copies for a change do: the first three tables list the
    // same users from one list, the last from another.
    GCVTGroupInfo team = Group("team", 1, {"anna", "bob"}, {a});
    // Four tables give three changes, each from one table to the next. Anna and bob go from {A} to
    // {A, B} to {B}; in the last table bob has left and dora has joined.
    std::vector<GCVTGroupTable> tables(4);
    tables[0].Set(FromUtf8("team"), team);
    for (const std::vector<std::string>& folders :
         {std::vector<std::string>{a, b}, std::vector<std::string>{b}})
    {
        GTable<GString> paths;
        for (const std::string& folder : folders)
            paths.Append(FromUtf8(folder));
        // Replacing the folders leaves the user lists shared with the group already stored in the
        // first table. Building the group anew here would lose the case this test is about.
        team.SetDatabasePaths(paths);
        // The folder count picks the table: two folders go to table 1, one folder to table 2.
        tables[folders.size() == 2 ? 1 : 2].Set(FromUtf8("team"), team);
    }
    tables[3].Set(FromUtf8("team"), Group("team", 1, {"anna", "dora"}, {b}));
    // One row per change, one column per user in the order anna, bob, dora. In the last row anna
    // keeps B and gets nothing, bob loses it, and dora, new in the list, receives it.
    const std::vector<std::vector<std::string>> expected[] = {
        {{"B.val"}, {"B.val"}, {}},
        {{"A.val deleted"}, {"A.val deleted"}, {}},
        {{}, {"B.val deleted"}, {"B.val"}},
    };
    for (size_t change = 0; change < 3; ++change)
    {
        GCVTGroupChangeObject object(Users({"anna", "bob", "dora"}), tables[change], tables[change + 1]);
        std::vector<GCVTGroupChangeObject::UserChange> changes;
        object.Collect(changes);
        ASSERT_EQ(changes.size(), 3u);
        for (size_t user = 0; user < 3; ++user)
            EXPECT_EQ(Paths(*changes[user].mChange), expected[change][user]) << change << " " << user;
    }
}

TEST_F(GCVTGroupChangeCollectTest, TheChangeGoesOnceToEachCurrentConnectionOfItsUsers)
{
    const std::string a = mScratch / "A";
    const std::string b = mScratch / "B";
    GCVTGroupTable before;
    GCVTGroupTable after;
    before.Set(FromUtf8("team"), Group("team", 1, {"anna", "bob", "carl"}, {a}));
    after.Set(FromUtf8("team"), Group("team", 1, {"anna", "bob", "carl"}, {a, b}));
    std::mutex mutex;
    std::map<int, int> pushes; // by port
    // Replaces the sending itself, so no client has to listen on these ports. The function
    // captures the mutex and the map by reference and must be taken out again before they go out
    // of scope.
    GCVTPushSender::Shared().SetCall(
        [&](const GCVTConnectionInfo& client, const GCVCUpdateData& update, const GTable<GBuffer>&, int32_t)
        {
            std::lock_guard<std::mutex> lock(mutex);
            // A push that does not hold exactly one file is counted under the negative port. A
            // wrong update for 5001 would show up as the key -5001 and fail the comparison of the
            // maps.
            pushes[update.mFiles.GetCount() == 1 ? client.mPort : -client.mPort] += 1;
            return true;
        });
    // The users in the tracker's order, and in another with bob's name in
    // another encoding than the tracker's.
    for (const bool inOrder : {true, false})
    {
        GCVTConnectionTracker tracker;
        const auto add = [&tracker](const GString& user, int port, bool subscribed)
        {
            GCVTConnectionInfo client;
            client.mUserName = user;
            client.mURL = GBuffer("http://desk");
            client.mPort = port;
            client.mPeerAddress = GBuffer("127.0.0.1");
            client.mMajorVersion = 1;
            client.mMinorVersion = 2;
            tracker.RecordRegistration(client);
            // The key repeats the user, URL, port and peer address of the record made just above,
            // so that the subscription belongs to that connection. Without one, the connection is
            // known but its user is not among the subscribed users.
            if (subscribed)
                tracker.AddSubscription(GCVTClientKey{user, client.mURL, port, client.mPeerAddress},
                                        kActionLists);
        };
        GString wide = FromUtf8("bob");
        wide.ConvertToUnicode();
        add(FromUtf8("anna"), 5001, true);
        add(wide, 5002, true);
        add(FromUtf8("anna"), 5003, true);
        add(FromUtf8("eve"), 5004, true); // in no group
        add(FromUtf8("carl"), 5005, false);
        GTable<GCVTSubscribedUser> users;
        tracker.GetSubscribedUsers(users);
        // Four subscribed connections give three users: anna's two count once, then bob and eve.
        // Carl is in the group but has no subscription.
        ASSERT_EQ(users.GetCount(), 3);
        if (!inOrder)
        {
            // Reversing three entries leaves the middle one in place, so index 1 is bob in both
            // orders. His name then no longer has the encoding his connection was registered with,
            // and he must still be found.
            std::reverse(users.begin(), users.end());
            users[1].mUserName = FromUtf8("bob");
        }
        // Registered after the change began: a current connection too.
        add(FromUtf8("anna"), 5006, true);
        GCVTGroupChangeObject(users, before, after, &tracker).Run();
        // The pushes may still be under way when Run returns. The map is only complete once the
        // sender is idle.
        ASSERT_TRUE(GCVTPushSender::Shared().WaitForIdle(std::chrono::seconds(30)));
        std::lock_guard<std::mutex> lock(mutex);
        // Port 5004 is missing because eve is in no group, and 5005 because carl never subscribed.
        // Anna is reached on all three of her ports, once each.
        EXPECT_EQ(pushes, (std::map<int, int>{{5001, 1}, {5002, 1}, {5003, 1}, {5006, 1}})) << inOrder;
        pushes.clear();
    }
    GCVTPushSender::Shared().SetCall(nullptr);
}
} // namespace
