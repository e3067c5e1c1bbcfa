// The collection of a group change runs on copies of the groups and once per
// distinct membership and file-type code: users in the same groups share
// one change, users in other groups get their own.

#include "server/clients/GCVTGroupChangePushes.h"

#include "foundation/tests/support/DumpTestSupport.h"
#include "foundation/tests/support/FoundationTest.h"
#include "foundation/tests/support/ScratchFolder.h"
#include "foundation/tests/support/StringTestSupport.h"
#include "server/app/GCVToolsLayer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace
{
using string_test::FromUtf8;
using string_test::Utf8;

constexpr int32_t kActionLists = 5;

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
            std::ofstream(mScratch / name + "/" + name + ".val") << name;
        }
    }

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
            logon.ToUpper();
            members.Append(GCVASUser(logon, FromUtf8(user)));
        }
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

    static std::vector<std::string> Paths(const GCVTGroupChangeObject::Change& change)
    {
        std::vector<std::string> paths;
        for (const GCVCFileUpdateInfo& entry : change.mPush.mUpdate.mFiles)
            paths.push_back(Utf8(entry.mPath.GetString()) + (entry.mDelete ? " deleted" : ""));
        return paths;
    }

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
    before.Set(FromUtf8("team"), Group("team", 1, {"anna", "bob", "Carl"}, {a}));
    after.Set(FromUtf8("team"), Group("team", 1, {"anna", "bob", "Carl"}, {a, b}));
    GCVTGroupChangeObject object(Users({"anna", "bob", "carl", "dora"}), before, after);
    std::vector<GCVTGroupChangeObject::UserChange> changes;
    object.Collect(changes);

    ASSERT_EQ(changes.size(), 4u);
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
    before.Set(FromUtf8("team"), Group("team", 1, {"anna", "bob"}, {a}));
    after.Set(FromUtf8("team"), Group("team", 1, {"anna"}, {a}));
    // A relative folder cannot be collected.
    before.Set(FromUtf8("odd"), Group("odd", 1, {"eve"}, {"relative/folder"}));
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
    GCVTGroupTable after = before;
    after.Set(FromUtf8("extra"), Group("extra", 1, {"fay"}, {b}));
    GCVTGroupChangeObject object(Users({"eli", "fay", "gus", "hal"}), before, after);
    std::vector<GCVTGroupChangeObject::UserChange> changes;
    object.Collect(changes);

    ASSERT_EQ(changes.size(), 4u);
    EXPECT_TRUE(changes[0].mChange->IsEmpty());
    EXPECT_EQ(changes[3].mChange, changes[0].mChange) << "eli and hal are named nowhere";
    EXPECT_EQ(Paths(*changes[1].mChange), (std::vector<std::string>{"B.val"}));
    EXPECT_NE(changes[2].mChange, changes[0].mChange);
    EXPECT_TRUE(changes[2].mChange->IsEmpty()) << "gus has nothing before or after";
}
} // namespace
