// The graph of included and excluded groups: evaluation of a stored graph of
// any depth and shape ends on a small stack and reads each group once per
// request; changes that would name missing groups or nest groups too deeply
// are refused.

#include "server/presets/PresetCollection.h"

#include "foundation/errors/GException.h"
#include "foundation/system/GDumpStream.h"
#include "foundation/tests/support/FoundationTest.h"
#include "foundation/tests/support/ScratchFolder.h"
#include "foundation/tests/support/StringTestSupport.h"
#include "protocol/management/conversions/ManagementMessages.h"
#include "server/app/GCVToolsLayer.h"
#include "server/settings/GCVTSettingsManager.h"
#include "server/tests/e2e/support/StoredGroups.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using storedgroups::StoredGroup;
using string_test::FromUtf8;
using string_test::Utf8;

namespace
{
// What the server's pool threads get.
constexpr size_t kWorkerStack = 1 << 20;

const char kMissingGroupText[] = "Could not retrieve the group properties because it does not exist.";

// Runs the call on a thread with the stack a pool worker has.
void OnWorkerStack(const std::function<void()>& call)
{
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, kWorkerStack), 0);
    pthread_t thread;
    auto body = [](void* argument) -> void*
    {
        (*static_cast<const std::function<void()>*>(argument))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attributes, body, const_cast<std::function<void()>*>(&call)), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}

class GroupGraphTest : public FoundationTest
{
protected:
    void SetUp() override
    {
        RegisterManagementMessages();
        ASSERT_EQ(::mkdir(Folder().c_str(), 0700), 0);
        mTools = std::make_unique<GCVToolsLayer>(GPathName(), true, GPathName());
    }
    void TearDown() override
    {
        GDump::gDump.SetFileOutput(false);
        mTools.reset();
    }

    std::string Folder() const { return mScratch / "Quarlex Corvane"; }
    std::string File() const { return Folder() + "/QuarlexCorvane_1.config"; }

    // A settings manager on a file that holds the groups.
    void Store(const std::vector<StoredGroup>& groups) const
    {
        std::ofstream(File(), std::ios::binary | std::ios::trunc) << storedgroups::ConfigText(groups);
        GCVToolsLayer::CreateSettingsManager(GPathName(FromUtf8(File())));
    }
    // A settings manager on a new file (its default groups removed).
    void StartEmpty() const
    {
        GCVToolsLayer::CreateSettingsManager(GPathName(FromUtf8(File())));
        GTable<GString> ids;
        Settings().GetGroupIds(ids);
        for (const GString& id : ids)
        {
            GTable<GString> changed;
            Settings().RemoveGroup(id, changed);
        }
    }

    static GCVTSettingsManager& Settings() { return *GCVToolsLayer::GetSettingsManager(); }

    // A group that includes the given groups (or everybody).
    static GCVTGroupInfo Including(const std::string& name, const std::vector<GString>& groups)
    {
        GCVTGroupInfo group{FromUtf8(name)};
        GTable<GString> ids;
        for (const GString& id : groups)
            ids.Append(id);
        group.SetIncludeOption(groups.empty() ? GCVTGroupInfo::kIncludeEverybody
                                              : GCVTGroupInfo::kIncludeUsersAndGroups);
        group.SetIncludeGroups(ids);
        return group;
    }

    // The message ID the call raises (0: none) and its text.
    static int Refusal(const std::function<void()>& call, std::string* text = nullptr)
    {
        try
        {
            call();
        }
        catch (const GException& error)
        {
            if (text != nullptr)
                *text = Utf8(error.GetMessageText());
            return error.GetMessageID();
        }
        return 0;
    }

    // Dump lines from now on go to a file of the test's.
    std::string LogToFile() const
    {
        const std::string log = mScratch / "run.log";
        GDump::gDump.SetFilePath(GPathName(FromUtf8(log)));
        GDump::gDump.SetFileOutput(true);
        return log;
    }
    static int CountLines(const std::string& log, const std::string& text)
    {
        GDump::gDump.flush();
        std::ifstream in(log);
        int count = 0;
        for (std::string line; std::getline(in, line);)
            count += line.find(text) != std::string::npos ? 1 : 0;
        return count;
    }

    ScratchFolder mScratch;
    std::unique_ptr<GCVToolsLayer> mTools;
};

TEST_F(GroupGraphTest, ADeepStoredChainIsServedOnAWorkersStack)
{
    constexpr int kGroups = 20000;
    Store(storedgroups::Chain(kGroups, "tail", "/presets"));
    bool tailInHead = false;
    bool otherInHead = true;
    GTable<GPathName> folders;
    bool restricted = true;
    OnWorkerStack(
        [&]
        {
            tailInHead = IsUserInGroup(Settings(), GString("tail"), GString("g0"));
            otherInHead = IsUserInGroup(Settings(), GString("other"), GString("g0"));
            CollectUserDatabaseFolders(Settings(), GString("tail"), folders);
            GetRestricted(Settings(), GString("tail"), GBuffer("ActionLists"), restricted);
        });
    EXPECT_TRUE(tailInHead);
    EXPECT_FALSE(otherInHead);
    ASSERT_EQ(folders.GetCount(), 1);
    EXPECT_EQ(Utf8(folders[0].GetString()), "/presets");
    EXPECT_FALSE(restricted);
}

TEST_F(GroupGraphTest, EachGroupIsReadOncePerRequest)
{
    for (bool loop : {false, true})
    {
        // A ladder of rungs, each including the two below; the lowest names
        // a group that does not exist, which is logged at every reading.
        Store(storedgroups::Ladder(20, loop));
        const std::string log = LogToFile();
        const int before = CountLines(log, kMissingGroupText);
        GTable<GPathName> folders;
        CollectUserDatabaseFolders(Settings(), GString("someone"), folders);
        EXPECT_TRUE(folders.IsEmpty());
        EXPECT_EQ(CountLines(log, kMissingGroupText) - before, 1) << (loop ? "with" : "without") << " a loop";
        GDump::gDump.SetFileOutput(false);
    }
}

TEST_F(GroupGraphTest, StoredLoopsEndWithTheDocumentedAnswers)
{
    // A and B include each other; C excludes D, D includes C.
    Store({{.mId = "a", .mIncludeUsers = {"x"}, .mIncludeGroups = {"b"}},
           {.mId = "b", .mIncludeUsers = {"y"}, .mIncludeGroups = {"a"}},
           {.mId = "c", .mExcludeGroups = {"d"}, .mEverybody = true},
           {.mId = "d", .mIncludeGroups = {"c"}},
           {.mId = "self", .mIncludeGroups = {"self"}}});
    OnWorkerStack(
        []
        {
            EXPECT_FALSE(IsUserInGroup(Settings(), GString("z"), GString("a")));
            EXPECT_TRUE(IsUserInGroup(Settings(), GString("y"), GString("a")));
            EXPECT_TRUE(IsUserInGroup(Settings(), GString("x"), GString("b")));
            EXPECT_FALSE(IsUserInGroup(Settings(), GString("x"), GString("c")));
            EXPECT_FALSE(IsUserInGroup(Settings(), GString("x"), GString("self")));
            GTable<GString> path;
            EXPECT_EQ(EvaluateGroupMembership(Settings(), GString("z"), GString("a"), path, GString()),
                      kMembershipNotMember);
            EXPECT_EQ(path.GetCount(), 0);
        });
}

// The rules written out as recursion, for graphs without loops: the
// answers of the evaluation must not change there.
struct Model
{
    std::vector<StoredGroup> mGroups;

    int Evaluate(const std::string& user, int group) const
    {
        const StoredGroup& g = mGroups[static_cast<size_t>(group)];
        auto has = [&](const std::vector<std::string>& users)
        {
            for (const std::string& name : users)
                if (name == user)
                    return true;
            return false;
        };
        if (has(g.mExcludeUsers))
            return kMembershipNotMember;
        for (const std::string& id : g.mExcludeGroups)
            if (Evaluate(user, std::stoi(id.substr(1))) == kMembershipMember)
                return kMembershipNotMember;
        if (g.mEverybody || has(g.mIncludeUsers))
            return kMembershipMember;
        for (const std::string& id : g.mIncludeGroups)
            if (Evaluate(user, std::stoi(id.substr(1))) == kMembershipMember)
                return kMembershipMember;
        return kMembershipNotMember;
    }
};

TEST_F(GroupGraphTest, GraphsWithoutLoopsAnswerByTheRules)
{
    std::mt19937 random(20261218);
    const std::vector<std::string> users = {"ann", "bob", "cid"};
    auto chance = [&](int percent) { return static_cast<int>(random() % 100) < percent; };
    for (int round = 0; round < 60; ++round)
    {
        // Groups name only groups after them: no loops.
        Model model;
        constexpr int kGroups = 10;
        for (int i = 0; i < kGroups; ++i)
        {
            StoredGroup group{"n" + std::to_string(i)};
            group.mEverybody = chance(25);
            for (const std::string& user : users)
            {
                if (chance(20))
                    group.mIncludeUsers.push_back(user);
                else if (chance(15))
                    group.mExcludeUsers.push_back(user);
            }
            for (int j = i + 1; j < kGroups; ++j)
            {
                if (chance(25))
                    group.mIncludeGroups.push_back("n" + std::to_string(j));
                else if (chance(15))
                    group.mExcludeGroups.push_back("n" + std::to_string(j));
            }
            model.mGroups.push_back(group);
        }
        Store(model.mGroups);
        for (const std::string& user : users)
        {
            for (int i = 0; i < kGroups; ++i)
            {
                GTable<GString> path;
                EXPECT_EQ(EvaluateGroupMembership(Settings(), FromUtf8(user),
                                                  FromUtf8("n" + std::to_string(i)), path, GString()),
                          model.Evaluate(user, i))
                    << "round " << round << ", " << user << " in n" << i;
            }
        }
    }
}

TEST_F(GroupGraphTest, IncludedGroupsMustExist)
{
    StartEmpty();
    GString known;
    Settings().AddGroup(Including("Known", {}), known);
    std::string text;
    EXPECT_EQ(Refusal(
                  [&]
                  {
                      GString id;
                      Settings().AddGroup(Including("Bad", {known, GString("nosuchgroup")}), id);
                  },
                  &text),
              kMsgGroupNotFound);
    EXPECT_EQ(text, "Could not find group nosuchgroup.");
    GCVTGroupInfo update = Including("Known", {GString("gone")});
    update.SetGroupId(known);
    EXPECT_EQ(Refusal([&] { Settings().UpdateGroupInfo(update); }), kMsgGroupNotFound);
    // A group may still include itself, or one that includes it.
    update = Including("Known", {known});
    update.SetGroupId(known);
    EXPECT_EQ(Refusal([&] { Settings().UpdateGroupInfo(update); }), 0);
    GTable<GString> ids;
    Settings().GetGroupIds(ids);
    EXPECT_EQ(ids.GetCount(), 1);
}

TEST_F(GroupGraphTest, ChainsLongerThanTheBoundAreRefused)
{
    StartEmpty();
    constexpr int kBound = GCVTSettingsManager::kMaxGroupDepth;
    // Each new group includes the last: a chain one group longer each time.
    std::vector<GString> chain;
    for (int i = 0; i < kBound; ++i)
    {
        GString id;
        const std::vector<GString> below =
            chain.empty() ? std::vector<GString>{} : std::vector<GString>{chain.back()};
        ASSERT_EQ(Refusal([&] { Settings().AddGroup(Including("c" + std::to_string(i), below), id); }), 0)
            << i;
        chain.push_back(id);
    }
    std::string text;
    EXPECT_EQ(Refusal(
                  [&]
                  {
                      GString id;
                      Settings().AddGroup(Including("one too many", {chain.back()}), id);
                  },
                  &text),
              kMsgServerSettingFailed);
    EXPECT_NE(text.find("nested too deeply"), std::string::npos) << text;
    EXPECT_NE(text.find(std::to_string(kBound + 1) + " groups"), std::string::npos) << text;

    // Through an existing group: a short chain put above the bottom of the
    // long one would make it longer.
    GString top;
    ASSERT_EQ(Refusal([&] { Settings().AddGroup(Including("top", {}), top); }), 0);
    GCVTGroupInfo bottom = Including("c0", {top});
    bottom.SetGroupId(chain.front());
    EXPECT_EQ(Refusal([&] { Settings().UpdateGroupInfo(bottom); }), kMsgServerSettingFailed);
    // Excluded groups count as well.
    bottom = Including("c0", {});
    GTable<GString> excluded;
    excluded.Append(top);
    bottom.SetExcludeGroups(excluded);
    bottom.SetGroupId(chain.front());
    EXPECT_EQ(Refusal([&] { Settings().UpdateGroupInfo(bottom); }), kMsgServerSettingFailed);
    // A shortcut adds no depth: the top of the chain may include the bottom.
    GCVTGroupInfo head = Including("c" + std::to_string(kBound - 1), {chain[kBound - 2], chain.front()});
    head.SetGroupId(chain.back());
    EXPECT_EQ(Refusal([&] { Settings().UpdateGroupInfo(head); }), 0);
}
TEST_F(GroupGraphTest, AStoredGraphTooDeepCanBeCutDown)
{
    std::vector<StoredGroup> groups = storedgroups::Chain(200, "tail", "/presets");
    groups.push_back({.mId = "extra", .mEverybody = true});
    Store(groups);
    auto shaped = [](const std::string& id, const std::vector<GString>& included)
    {
        GCVTGroupInfo group = Including("Name " + id, included);
        group.SetGroupId(FromUtf8(id));
        return group;
    };
    // Keeping the chain as long as it is, or making it shorter, is let through.
    EXPECT_EQ(Refusal([&] { Settings().UpdateGroupInfo(shaped("g100", {GString("g101")})); }), 0);
    EXPECT_EQ(Refusal([&] { Settings().UpdateGroupInfo(shaped("g100", {})); }), 0);
    // Making it longer is not: "g101" to "g199" are 99 groups now.
    EXPECT_EQ(Refusal([&] { Settings().UpdateGroupInfo(shaped("g199", {GString("extra")})); }),
              kMsgServerSettingFailed);
}
} // namespace
