#include "AdminToolFixture.h"

#include "admin/tools/GCVATGroupTool.h"
#include "admin/tools/GCVATUserTool.h"

#include "e2e/support/GroupSetup.h"
#include "e2e/support/RunningServer.h"
#include "support/PortHolder.h"
#include "support/ScratchFolder.h"

#include <string>
#include <vector>

namespace
{
// Builds an answer without an error text. In the summaries, option 0 reads as everybody, even when
// include users are listed; option 1 reads as just the listed users or groups, or as "Nobody" when
// there are none.
GCVAServiceSoap::GroupInfoRV Group(const char* id, const char* name, int option)
{
    GCVAServiceSoap::GroupInfoRV answer;
    answer.mGroupInfo.mGroupId = id;
    answer.mGroupInfo.mGroupName = name;
    answer.mGroupInfo.mIncludeOption = option;
    return answer;
}

GCVAServiceSoap::User SoapUser(const char* logon, const char* display)
{
    GCVAServiceSoap::User user;
    user.mLogonName = logon;
    user.mDisplayName = display;
    return user;
}

// Wraps a text as a string answer. It serves both for the group name lookups and for the id the
// server gives a newly added group.
GCVAServiceSoap::StringRV Name(const char* name)
{
    GCVAServiceSoap::StringRV answer;
    answer.mString = name;
    return answer;
}

// Records the group tool's signals as "Added:a,b", "Removed:a", "Updated:a".
struct GroupSignals
{
    // The lambdas hold this recorder and are connected without a context object, so they stay
    // connected as long as the tool lives. The tool must send no signal once the recorder has gone
    // out of scope.
    explicit GroupSignals(GCVATGroupTool* tool)
    {
        QObject::connect(tool, &GCVATGroupTool::Added, [this](QStringList ids) { Add("Added", ids); });
        QObject::connect(tool, &GCVATGroupTool::Removed, [this](QStringList ids) { Add("Removed", ids); });
        QObject::connect(tool, &GCVATGroupTool::Updated, [this](QString id) { Add("Updated", {id}); });
    }
    // One signal makes one entry whatever the number of ids, so a single signal for two groups
    // ("Added:a,b") can be told from two signals ("Added:a", "Added:b").
    void Add(const char* kind, const QStringList& ids)
    {
        mSeen.push_back(std::string(kind) + ":" + ids.join(",").toStdString());
    }
    std::vector<std::string> mSeen;
};

using GCVATGroupToolTest = StandInToolTest;

using GCVATGroupToolRealServerTest = RealServerToolTest;

// Ends after one line break. A case without locations adds a second one, which leaves a blank
// line, while a case with locations goes straight on with the indented paths.
constexpr const char* kHeading = "Distribution of presets from following locations:\n";
} // namespace

TEST_F(GCVATGroupToolRealServerTest, TheSummaryOfANewServersPreflightGroup)
{
    const std::string id = e2e::FindGroup(mServer, "Preflight");
    ASSERT_FALSE(id.empty());
    EXPECT_EQ(
        "Includes: Everybody\n\nExcludes groups: Administrator\n\nDistribution of presets from following "
        "locations:\n\nNo presets are forced\n\n",
        Tools()->GetGroupTool()->GetGroupDescription(QString::fromStdString(id)).toStdString());
    // The failure is part of the returned description. No box is raised for it, as the empty
    // message list below confirms.
    EXPECT_EQ(
        "\nDescription generation interrupted:\n\nCould not retrieve the group properties because it does "
        "not exist.",
        Tools()->GetGroupTool()->GetGroupDescription("no-such-group").toStdString());
    EXPECT_TRUE(mMessages->GetEntries().empty());
}

TEST_F(GCVATGroupToolTest, SummariesOfTheCases)
{
    auto& script = mServer.GetScript();
    script.mGroups["nobody"] = Group("nobody", "Nobody", 1);
    auto everybody = Group("everybody", "All", 0);
    // Ann is listed although option 0 already takes in everybody; the expected summary must not
    // name her.
    everybody.mGroupInfo.mIncludeUsers = {SoapUser("ANN", "Ann")};
    script.mGroups["everybody"] = everybody;
    auto forced = Group("forced", "Forced", 1);
    // The three users cover the ways a name is written: both names give "Ann (ANN)", a missing
    // display name leaves the logon "BOB", and a missing logon leaves the display name "Cy"
    // without brackets.
    forced.mGroupInfo.mIncludeUsers = {SoapUser("ANN", "Ann"), SoapUser("BOB", "")};
    forced.mGroupInfo.mExcludeUsers = {SoapUser("", "Cy")};
    forced.mGroupInfo.mDatabasePaths = {"/srv/presets/a b"};
    // Given in the opposite order to the expected "Action Lists, Variable Sets", so a summary that
    // just followed the input would fail.
    forced.mGroupInfo.mRestrictedPresetTypes = {"VariableSets", "ActionLists"};
    script.mGroups["forced"] = forced;
    auto named = Group("named", "Named", 1);
    // "missing" gets no entry in mGroupNames below, so its lookup fails in the middle of the list.
    // The summary then carries a warning but still goes on to the names after it: "One, Two".
    named.mGroupInfo.mIncludeGroups = {"g1", "missing", "g2"};
    named.mGroupInfo.mExcludeGroups = {"g2"};
    script.mGroups["named"] = named;
    script.mGroupNames["g1"] = Name("One");
    script.mGroupNames["g2"] = Name("Two");

    const struct
    {
        const char* mId;
        std::string mSummary;
    } kCases[] = {
        {"nobody",
         std::string("Includes: Nobody\n\nExcludes: Nobody\n\n") + kHeading + "\nNo presets are forced\n\n"},
        {"everybody", std::string("Includes: Everybody\n\nExcludes: Nobody\n\n") + kHeading +
                          "\nNo presets are forced\n\n"},
        {"forced", std::string("Includes users: Ann (ANN), BOB\n\nExcludes users: Cy\n\n") + kHeading +
                       "    /srv/presets/a b\n\nForced presets for: Action Lists, Variable Sets\n\n"},
        {"named",
         std::string("Includes groups: \nWarning: Errors occurred while fetching group names, this list is "
                     "incomplete.\nOne, Two\n\nExcludes groups: Two\n\n") +
             kHeading + "\nNo presets are forced\n\n"},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(c.mSummary, Tools()->GetGroupTool()->GetGroupDescription(c.mId).toStdString()) << c.mId;
    // Even the failed name lookup of the last case is told in the summary alone.
    EXPECT_TRUE(mMessages->GetEntries().empty());
}

TEST_F(AdminToolTest, TheSummaryWithTheServerDown)
{
    // The connection has to fail for this case to mean anything. The tools exist all the same, and
    // the description gives the lost connection as its reason instead of crashing or staying
    // empty.
    ASSERT_FALSE(ConnectTo(PortHolder::FreeTcpPort()));
    EXPECT_EQ("\nDescription generation interrupted:\n\nConnection with the server could not be established.",
              Tools()->GetGroupTool()->GetGroupDescription("any").toStdString());
}

TEST_F(GCVATGroupToolTest, ListOperationsAnnounceWhatSucceeded)
{
    auto& script = mServer.GetScript();
    script.mGroupIds.mStringList = {"a", "b"};
    GCVAServiceSoap::StringListRV refused;
    // A refusal travels in mError inside a normal answer, unlike a fault of the call itself. The
    // tool turns it into the box text expected below.
    refused.mError = "s 5206023 0";
    script.mRemoveGroup["x"] = refused;
    GCVAServiceSoap::StringListRV changed;
    // The groups the server reports as changed by removing "y". Each of them must be announced by
    // its own Updated signal.
    changed.mStringList = {"a", "b"};
    script.mRemoveGroup["y"] = changed;
    GCVATGroupTool* tool = Tools()->GetGroupTool();
    GroupSignals seen(tool);

    EXPECT_EQ((QStringList{"a", "b"}), tool->GetGroupIds());
    // Empty lists must cause no call and no signal, and must not drop the cached ids either; the
    // next read proves the last point by adding no call.
    tool->DuplicateGroups({});
    tool->RemoveGroups({});
    EXPECT_TRUE(seen.mSeen.empty());
    EXPECT_EQ(std::vector<std::string>{"GetGroupIds()"}, mServer.GetCalls());
    // The cache stayed valid.
    tool->GetGroupIds();
    EXPECT_EQ(1u, mServer.GetCalls().size());

    // The refusal of "x" does not stop the loop: "y" is still removed. The result is one box for
    // "x", then Updated for both changed groups, and a closing Removed that names "y" alone.
    tool->RemoveGroups({"x", "y"});
    EXPECT_EQ((std::vector<std::string>{"Updated:a", "Updated:b", "Removed:y"}), seen.mSeen);
    auto entries = mMessages->GetEntries();
    ASSERT_EQ(1u, entries.size());
    EXPECT_EQ("Could not remove group", entries[0].mTitle);
    EXPECT_EQ("Could not remove the group because it does not exist.", entries[0].mText);

    seen.mSeen.clear();
    // Both copies are announced together in one signal. The duplication also makes the cached ids
    // stale, so the read after ClearCalls has to ask the server again.
    tool->DuplicateGroups({"a", "b"});
    EXPECT_EQ(std::vector<std::string>{"Added:a-copy,b-copy"}, seen.mSeen);
    mServer.ClearCalls();
    tool->GetGroupIds();
    EXPECT_EQ(std::vector<std::string>{"GetGroupIds()"}, mServer.GetCalls());

    seen.mSeen.clear();
    GCVATClientGroupInfo info;
    // The same info object serves both calls. An update announces the id it holds, "a"; an
    // addition announces the id from the server's answer, "new-id", although the object still
    // holds "a".
    info.SetGroupId("a");
    tool->UpdateGroupInfo(info);
    script.mNewGroupId = Name("new-id");
    info.SetGroupName("New");
    tool->AddGroup(info);
    EXPECT_EQ((std::vector<std::string>{"Updated:a", "Added:new-id"}), seen.mSeen);
}

TEST_F(GCVATGroupToolTest, GroupInfoAndNameFailures)
{
    GCVATGroupTool* tool = Tools()->GetGroupTool();
    // The name is set beforehand to show that a failed load leaves the caller's object as it was.
    GCVATClientGroupInfo info(QString("kept"));
    EXPECT_FALSE(tool->GetGroupInfo("unknown", info));
    EXPECT_EQ("kept", info.GetGroupName());
    auto entries = mMessages->GetEntries();
    ASSERT_EQ(1u, entries.size());
    EXPECT_EQ("Could not retrieve group info", entries[0].mTitle);
    // A failed name lookup gives an empty name and no box of its own, so the count stays at the
    // one from GetGroupInfo.
    EXPECT_TRUE(tool->GetGroupName("unknown").isEmpty());
    EXPECT_EQ(1u, mMessages->GetEntries().size());
}

TEST_F(GCVATGroupToolTest, RemovingUsersAsksOnlyWhenGroupsNameThem)
{
    auto& script = mServer.GetScript();
    script.mGroupIds.mStringList = {"g1", "g2", "g3"};
    // Id order and name order differ on purpose: g1 is "Zeta" and g2 is "Alpha". The expected
    // "Alpha, Zeta" therefore shows that the question sorts by name.
    auto first = Group("g1", "Zeta", 1);
    first.mGroupInfo.mIncludeUsers = {SoapUser("BOB", "Bob")};
    auto second = Group("g2", "Alpha", 0);
    second.mGroupInfo.mExcludeUsers = {SoapUser("BOB", "Bob"), SoapUser("CAR", "Car")};
    auto third = Group("g3", "Other", 1);
    // Has the logon of BOB but another display name. "Other" is missing from the expected lists,
    // so an equal logon alone does not count as the same user.
    third.mGroupInfo.mIncludeUsers = {SoapUser("BOB", "Robert")};
    script.mGroups = {{"g1", first}, {"g2", second}, {"g3", third}};
    GCVATUserTool* users = Tools()->GetUserTool();

    const struct
    {
        const char* mLogon;
        const char* mDisplay;
        bool mAnswerNo;
        bool mAsked;
        bool mRemoved;
        const char* mGroups;
    } kCases[] = {
        {"ANN", "Ann", false, false, true, ""},           // in no group: nothing asked
        {"BOB", "Bob", false, true, true, "Alpha, Zeta"}, // included in one, excluded from another; Yes
        {"BOB", "Bob", true, true, false, "Alpha, Zeta"}, // No
        {"CAR", "Car", false, true, true, "Alpha"},       // only excluded from a group: asked too
    };
    for (const auto& c : kCases)
    {
        mMessages->Clear();
        // Must be set before RemoveUsers, because the question is asked and answered inside that
        // call.
        mMessages->mAnswerNo = c.mAnswerNo;
        mServer.ClearCalls();
        GTable<GCVASUser> table;
        table.Append(GCVASUser(GString(c.mLogon), GString(c.mDisplay)));
        users->RemoveUsers(table);
        const auto entries = mMessages->GetEntries();
        // Stops the test on a wrong count, so that entries[0] below is read only when a box
        // exists.
        ASSERT_EQ(c.mAsked ? 1u : 0u, entries.size()) << c.mLogon;
        if (c.mAsked)
        {
            EXPECT_EQ("User is still used by groups", entries[0].mTitle);
            EXPECT_EQ(
                std::string("Removing users will also remove them from the groups they belong to. This user "
                            "belongs / These users belong to ") +
                    c.mGroups,
                entries[0].mText);
        }
        // The log may also hold the calls that load the groups, so the removal is searched for
        // instead of comparing the whole list.
        const auto calls = mServer.GetCalls();
        const bool removed =
            std::find(calls.begin(), calls.end(), std::string("RemoveUser(") + c.mLogon + ")") != calls.end();
        EXPECT_EQ(c.mRemoved, removed) << c.mLogon << c.mAnswerNo;
    }
}

TEST_F(GCVATGroupToolTest, AnotherListenersCancelMakesNoCall)
{
    // Another receiver of the question has cancelled already.
    bool cancel = true;
    GTable<GCVASUser> table;
    table.Append(GCVASUser(GString("BOB"), GString("Bob")));
    // Called directly with the flag already true. The tool must leave at once: not even the group
    // ids are loaded, and the user is not asked about a removal that will not happen.
    Tools()->GetGroupTool()->OnUsersWillRemove(table, cancel);
    EXPECT_TRUE(cancel);
    EXPECT_TRUE(mServer.GetCalls().empty());
    EXPECT_TRUE(mMessages->GetEntries().empty());
}

// A failed load of the group ids must not silently cancel every later
// removal: the removal asks again and its box says why it stops.
TEST_F(GCVATGroupToolTest, AfterAFailedLoadARemovalSaysWhy)
{
    auto& script = mServer.GetScript();
    script.mFaults = {"GetGroupIds"};
    GCVATGroupTool* tool = Tools()->GetGroupTool();
    // The first read fails and shows a box; the second returns empty again without another box.
    // The failure is thus remembered for plain reads.
    EXPECT_TRUE(tool->GetGroupIds().isEmpty());
    EXPECT_TRUE(tool->GetGroupIds().isEmpty());
    ASSERT_EQ(1u, mMessages->GetEntries().size());
    mMessages->Clear();
    mServer.ClearCalls();

    GTable<GCVASUser> table;
    table.Append(GCVASUser(GString("BOB"), GString("Bob")));
    // A removal does not settle for the remembered failure, since an unknown group list cannot
    // rule out that BOB is in use. It loads once more, shows the box and stops: GetGroupIds is the
    // only call, with no RemoveUser after it.
    Tools()->GetUserTool()->RemoveUsers(table);
    auto entries = mMessages->GetEntries();
    ASSERT_EQ(1u, entries.size());
    EXPECT_EQ("Could not retrieve group names", entries[0].mTitle);
    EXPECT_EQ(std::vector<std::string>{"GetGroupIds()"}, mServer.GetCalls());

    // Once the server answers again, the removal goes through.
    script.mFaults.clear();
    mMessages->Clear();
    // The earlier failure leaves nothing that needs a reset. No group ids are scripted, so no
    // group names BOB and the removal runs without a question.
    Tools()->GetUserTool()->RemoveUsers(table);
    EXPECT_TRUE(mMessages->GetEntries().empty());
    const auto calls = mServer.GetCalls();
    EXPECT_NE(calls.end(), std::find(calls.begin(), calls.end(), std::string("RemoveUser(BOB)")));
}
