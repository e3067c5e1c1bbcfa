#include "AdminToolFixture.h"

#include "admin/tools/GCVATGroupTool.h"
#include "admin/tools/GCVATUserTool.h"

#include "e2e/support/RunningServer.h"
#include "support/ScratchFolder.h"

#include "qtui/text/QtTextConversions.h"

#include <string>
#include <utility>
#include <vector>

namespace
{
using Names = std::vector<std::pair<std::string, std::string>>;

// Turns each user into a pair of logon and display name, in table order, so that whole signals can
// be compared with plain lists.
Names NamesOf(const GTable<GCVASUser>& users)
{
    Names names;
    for (const GCVASUser& user : users)
        names.emplace_back(GStringToQString(user.GetLogonName()).toStdString(),
                           GStringToQString(user.GetDisplayName()).toStdString());
    return names;
}

// Records the user tool's signals.
struct UserSignals
{
    explicit UserSignals(GCVATUserTool* tool)
    {
        QObject::connect(tool, &GCVATUserTool::Added,
                         [this](GTable<GCVASUser> users) { mAdded.push_back(NamesOf(users)); });
        QObject::connect(tool, &GCVATUserTool::Removed,
                         [this](GTable<GCVASUser> users) { mRemoved.push_back(NamesOf(users)); });
        QObject::connect(tool, &GCVATUserTool::WillRemove,
                         [this](GTable<GCVASUser> users, bool& cancel)
                         {
                             mWillRemove.push_back(NamesOf(users));
                             // The flag is shared by all listeners of the signal. It is set to
                             // true or left alone, but never put back to false, because that would
                             // undo the cancel of another listener.
                             if (mCancel)
                                 cancel = true;
                         });
    }
    std::vector<Names> mAdded;
    std::vector<Names> mRemoved;
    std::vector<Names> mWillRemove;
    bool mCancel = false;
};

using GCVATUserToolRealServerTest = RealServerToolTest;

using GCVATUserToolTest = StandInToolTest;
} // namespace

TEST_F(GCVATUserToolRealServerTest, AddingThreeNamesOfWhichOneExists)
{
    GCVATUserTool* tool = Tools()->GetUserTool();
    UserSignals seen(tool);
    // The server has to know the accounts list and daemon under the display names below. Admin
    // exists already and is refused with a box, which must not keep the other two from being
    // added.
    tool->AddUsers({"list", "Admin", "daemon"});
    const auto entries = mMessages->GetEntries();
    ASSERT_EQ(1u, entries.size());
    EXPECT_EQ("Could not add user", entries[0].mTitle);
    EXPECT_EQ("Could not add user Admin. User already exists.", entries[0].mText);
    ASSERT_EQ(1u, seen.mAdded.size());
    // Both new users come in one signal, with the logon in capitals: "list" was asked for and
    // "LIST" is announced.
    EXPECT_EQ((Names{{"LIST", "Mailing List Manager"}, {"DAEMON", "daemon"}}), seen.mAdded[0]);
    // A user is found by logon without regard to case, and by display name as well.
    EXPECT_TRUE(tool->HasUser("list"));
    EXPECT_TRUE(tool->HasUser("Mailing List Manager"));
    EXPECT_FALSE(tool->HasUser("nobody-here"));
}

TEST_F(GCVATUserToolRealServerTest, RemovingAUserOfAGroupAsksAndYesRemoves)
{
    GCVATUserTool* tool = Tools()->GetUserTool();
    UserSignals seen(tool);
    QStringList updated;
    QObject::connect(Tools()->GetGroupTool(), &GCVATGroupTool::Updated,
                     [&](QString id) { updated.append(id); });
    GTable<GCVASUser> admin;
    for (const GCVASUser& user : tool->GetUsers())
    {
        if (user.Matches(GString("Admin")))
            admin.Append(user);
    }
    // Without this check an empty table would go into the removal and the failures after it would
    // be hard to read.
    ASSERT_EQ(1, admin.GetCount());
    // The answer to the question is left at its default, which is Yes, so the removal goes ahead
    // after the box.
    tool->RemoveUsers(admin);
    const auto entries = mMessages->GetEntries();
    ASSERT_EQ(1u, entries.size());
    EXPECT_EQ("Ask", entries[0].mKind);
    EXPECT_EQ("User is still used by groups", entries[0].mTitle);
    EXPECT_EQ(
        "Removing users will also remove them from the groups they belong to. This user belongs / These "
        "users belong to Administrator",
        entries[0].mText);
    ASSERT_EQ(1u, seen.mRemoved.size());
    // The group's id is the server's own, so it is enough that some group was announced as
    // updated.
    EXPECT_FALSE(updated.isEmpty());
    EXPECT_FALSE(tool->HasUser("Admin"));
}

TEST_F(GCVATUserToolTest, EmptyInputsMakeNoCall)
{
    GCVATUserTool* tool = Tools()->GetUserTool();
    UserSignals seen(tool);
    tool->AddUsers({});
    // Unlike an empty addition, an empty removal still sends WillRemove once, with an empty table;
    // it just ends without a Removed signal.
    tool->RemoveUsers(GTable<GCVASUser>());
    EXPECT_TRUE(seen.mAdded.empty());
    EXPECT_TRUE(seen.mRemoved.empty());
    ASSERT_EQ(1u, seen.mWillRemove.size());
    EXPECT_TRUE(seen.mWillRemove[0].empty());
    // The group tool asked for the groups, nothing was removed.
    for (const std::string& call : mServer.GetCalls())
        EXPECT_EQ(std::string::npos, call.find("RemoveUser")) << call;
}

TEST_F(GCVATUserToolTest, ACancelledRemovalMakesNoCall)
{
    GCVATUserTool* tool = Tools()->GetUserTool();
    UserSignals seen(tool);
    // This listener was connected after the group tool's own, so its cancel is the last word and
    // must hold although the group tool had no objection.
    seen.mCancel = true;
    GTable<GCVASUser> users;
    users.Append(GCVASUser(GString("BOB"), GString("Bob")));
    // The tool's own listener (the group tool) runs first and finds nothing.
    tool->RemoveUsers(users);
    EXPECT_TRUE(seen.mRemoved.empty());
    for (const std::string& call : mServer.GetCalls())
        EXPECT_EQ(std::string::npos, call.find("RemoveUser")) << call;
}

TEST_F(GCVATUserToolTest, AFailedLoadIsShownOnceAndNotRetriedUntilAnAdd)
{
    mServer.GetScript().mFaults = {"GetUserNames"};
    GCVATUserTool* tool = Tools()->GetUserTool();
    EXPECT_EQ(0, tool->GetUsers().GetCount());
    // Looking up a user needs the list as well. The three reads together must give one call and
    // one box, or each lookup would repeat the message while the server is down.
    EXPECT_FALSE(tool->HasUser("bob"));
    EXPECT_EQ(0, tool->GetUsers().GetCount());
    auto entries = mMessages->GetEntries();
    ASSERT_EQ(1u, entries.size());
    EXPECT_EQ("Could not retrieve user names", entries[0].mTitle);
    EXPECT_EQ("The connection with Quarlex Corvane Service could not be established.", entries[0].mText);
    EXPECT_EQ(std::vector<std::string>{"GetUserNames()"}, mServer.GetCalls());

    mServer.GetScript().mFaults.clear();
    GCVAServiceSoap::User bob;
    bob.mLogonName = "BOB";
    bob.mDisplayName = "Bob";
    mServer.GetScript().mUsers.mUsers = {bob};
    // Ending the fault does not by itself cause a new load. The addition drops the remembered
    // failure, and the HasUser after it loads again, hence the second GetUserNames after AddUser
    // in the log.
    tool->AddUser("bob");
    EXPECT_TRUE(tool->HasUser("bob"));
    EXPECT_EQ((std::vector<std::string>{"GetUserNames()", "AddUser(bob)", "GetUserNames()"}),
              mServer.GetCalls());
}

TEST_F(GCVATUserToolTest, ARemovalTellsTheGroupsTheServerChanged)
{
    mServer.GetScript().mRemoveUser.mStringList = {"g1", "g2"};
    QStringList updated;
    QObject::connect(Tools()->GetGroupTool(), &GCVATGroupTool::Updated,
                     [&](QString id) { updated.append(id); });
    UserSignals seen(Tools()->GetUserTool());
    GTable<GCVASUser> users;
    users.Append(GCVASUser(GString("BOB"), GString("Bob")));
    users.Append(GCVASUser(GString("ANN"), GString("Ann")));
    Tools()->GetUserTool()->RemoveUsers(users);
    // Two users with two changed groups each give four signals: the ids are passed on call by call
    // and repeats are not merged. Removed, in contrast, comes once for both users, in the order
    // they were given.
    EXPECT_EQ((QStringList{"g1", "g2", "g1", "g2"}), updated);
    ASSERT_EQ(1u, seen.mRemoved.size());
    EXPECT_EQ((Names{{"BOB", "Bob"}, {"ANN", "Ann"}}), seen.mRemoved[0]);
}
