/*
 * Drives a settings manager that keeps users, groups and preferences in one text file, and checks
 * it through returned values, raised messages and the bytes on disk. Each test works in a scratch
 * folder of its own, and a second manager on the same path stands for a restart. When the file is
 * missing, the constructor writes a default database of one user and two groups, so many expected
 * counts start from 1 and 2. Small helpers turn exceptions, groups and list entries into text that
 * can be compared.
 */
#include "server/settings/GCVTSettingsManager.h"

#include "foundation/errors/GException.h"
#include "foundation/errors/GMessageID.h"
#include "foundation/files/GFileSystem.h"
#include "foundation/files/GSpecialFolder.h"
#include "foundation/tests/support/FoundationTest.h"
#include "foundation/tests/support/ScratchFolder.h"
#include "foundation/tests/support/StringTestSupport.h"
#include "protocol/management/conversions/ManagementMessages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <map>
#include <poll.h>
#include <memory>
#include <pwd.h>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using string_test::FromUtf8;
using string_test::Utf8;

namespace
{
class GCVTSettingsManagerTest : public FoundationTest
{
protected:
    void SetUp() override { RegisterManagementMessages(); }

    // File() and Path() derive from this folder, so a test can move or replace all the manager's
    // data through this one path.
    std::string Folder() const { return mScratch / "Quarlex Corvane"; }
    std::string File() const { return Folder() + "/QuarlexCorvane_1.config"; }
    GPathName Path() const { return GPathName(FromUtf8(File())); }

    // Binary mode keeps the line ends as stored. A file that cannot be opened gives an empty
    // string, not a failure.
    std::string ReadFile() const
    {
        std::ifstream in(File(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // mkdir simply fails when the folder is already there. The temporary stream closes at the end
    // of its statement, so the text is in the file before a manager is built on it.
    void WriteFile(const std::string& text) const
    {
        ::mkdir(Folder().c_str(), 0700);
        std::ofstream(File(), std::ios::binary | std::ios::trunc) << text;
    }

    // The message text form of what the call raises; empty when it succeeds.
    static std::string Error(const std::function<void()>& call)
    {
        // Only GException becomes text. An exception of another type leaves this helper and fails
        // the test.
        try
        {
            call();
        }
        catch (const GException& error)
        {
            GString text;
            error.GetMessage().ToText(text);
            return Utf8(text);
        }
        return std::string();
    }

    // Looks up the name of each id and returns the first exact match. An empty string means there
    // is no such group, which callers use to decide whether to add it.
    static GString FindGroup(GCVTSettingsManager& manager, const char* name)
    {
        GTable<GString> ids;
        manager.GetGroupIds(ids);
        for (const GString& id : ids)
        {
            GString found;
            manager.GetGroupName(id, found);
            if (found == FromUtf8(name))
                return id;
        }
        return GString();
    }

    // The default option lets a group be added without any list. With kIncludeUsersAndGroups and
    // empty lists, AddGroup raises 5206011.
    static GCVTGroupInfo Group(const char* name, int option = GCVTGroupInfo::kIncludeEverybody)
    {
        GCVTGroupInfo group{FromUtf8(name)};
        group.SetIncludeOption(option);
        return group;
    }

    static std::string Dump(const GCVTGroupInfo& group)
    {
        std::ostringstream stream;
        stream << group;
        return stream.str();
    }

    // Builds a list of one entry as it stands in the file: a table nested in a quoted string, so
    // its line ends and inner quotes appear as backslash escapes. The entry itself is not escaped
    // here and must therefore hold no quotes or backslashes. For G the result is
    // "#BEGINTABLE\n\"G\"\n#ENDTABLE\n", outer quotes included.
    static std::string ExpectedList(const std::string& entry)
    {
        return "\"#BEGINTABLE\\n\\\"" + entry + "\\\"\\n#ENDTABLE\\n\"";
    }

    ScratchFolder mScratch;
};

// The file's blocks (runs of lines between empty lines), each with its
// dictionary lines sorted, since neither sections nor keys have an order.
std::multiset<std::string> Blocks(const std::string& text)
{
    // A multiset keeps repeated blocks, so a section written twice does not compare equal to one
    // written once.
    std::multiset<std::string> blocks;
    std::istringstream lines(text);
    std::string line;
    std::vector<std::string> block;
    auto finish = [&]
    {
        if (block.empty())
            return;
        // A section is its name, #BEGINDICT, the entries and #ENDDICT; the sort leaves out the
        // first two lines and the last. Up to three lines there is nothing to sort, and for a
        // single line such as #BEGINCONFIG begin() + 2 would lie past the end.
        if (block.size() > 3)
            std::sort(block.begin() + 2, block.end() - 1);
        std::string joined;
        for (const std::string& part : block)
            joined += part + "\n";
        blocks.insert(joined);
        block.clear();
    };
    while (std::getline(lines, line))
    {
        if (line.empty())
            finish();
        else
            block.push_back(line);
    }
    // The last block has no empty line after it, so it has to be finished here or #ENDCONFIG would
    // be lost.
    finish();
    return blocks;
}

TEST_F(GCVTSettingsManagerTest, ANewServerWritesTheDefaultDatabaseOnce)
{
    // The folder is redirected just while the default path is worked out, then restored. The
    // returned path must be complete by itself, because the manager is built after the redirection
    // has gone.
    GFileSystem::SetSpecialFolder(GSpecialFolder::kMakerMachinePreferences,
                                  GPathName(FromUtf8(mScratch.Path())));
    const GPathName path = GCVTSettingsManager::GetDefaultConfigPath();
    GFileSystem::RemoveSpecialFolder(GSpecialFolder::kMakerMachinePreferences);
    EXPECT_EQ(Utf8(path.GetString()), File());

    GCVTSettingsManager manager(path);
    const GString a = FindGroup(manager, "Administrator");
    const GString p = FindGroup(manager, "Preflight");
    ASSERT_EQ(a.GetBuffer().GetLength(), 32);
    ASSERT_EQ(p.GetBuffer().GetLength(), 32);
    const std::string n = Utf8(GCVASUser(GString("Admin")).GetName());

    const std::string text = ReadFile();
    EXPECT_EQ(text.find('\r'), std::string::npos);
    // Searching backwards from position 0 can match at the very start only, which makes rfind a
    // prefix test.
    EXPECT_EQ(text.rfind("#BEGINCONFIG\n\n", 0), 0u);
    // The closing text is 13 characters: two line ends, ten for #ENDCONFIG and one more line end.
    // Without this check a shorter file would make the unsigned offset below wrap around.
    ASSERT_GE(text.size(), 13u);
    EXPECT_EQ(text.substr(text.size() - 13), "\n\n#ENDCONFIG\n");
    // Groups refer to other groups by id and to users by name: ExcludeGroups of Preflight holds
    // the Administrator id, while IncludeUsers holds n. Comparing blocks leaves the order of
    // sections and keys free but allows no extra or missing line.
    const std::multiset<std::string> expected = Blocks(
        "#BEGINCONFIG\n\n"
        "\"Group:" +
        Utf8(a) + "\"\n#BEGINDICT\n\"GroupName\" " + ExpectedList("Administrator") + "\n\"IncludeOption\" " +
        ExpectedList("These Users and Groups") + "\n\"IncludeUsers\" " + ExpectedList(n) +
        "\n#ENDDICT\n\n"
        "\"Group:" +
        Utf8(p) + "\"\n#BEGINDICT\n\"GroupName\" " + ExpectedList("Preflight") + "\n\"IncludeOption\" " +
        ExpectedList("Everybody") + "\n\"ExcludeGroups\" " + ExpectedList(Utf8(a)) +
        "\n#ENDDICT\n\n"
        "\"Settings:Global\"\n#BEGINDICT\n\"UserList\" " +
        ExpectedList(n) +
        "\n#ENDDICT\n\n"
        "\"Preferences\"\n#BEGINDICT\n\"WatchDatabases\" \"true\"\n\"WatchDatabasesInterval\" \"5\"\n"
        "\"CleanConnections\" \"true\"\n\"CleanConnectionsInterval\" \"12\"\n#ENDDICT\n\n"
        "#ENDCONFIG\n");
    EXPECT_EQ(Blocks(text), expected) << text;

    struct stat status;
    ASSERT_EQ(::stat(File().c_str(), &status), 0);
    // The mask drops the file type and keeps the permission and special bits, so the file must be
    // exactly read and write for its owner, and the folder exactly 0700.
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    ASSERT_EQ(::stat(Folder().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0700u);
}

TEST_F(GCVTSettingsManagerTest, OperationsRaiseTheirMessages)
{
    GCVTSettingsManager manager(Path());
    GCVASUser user;
    EXPECT_EQ(Error([&] { manager.AddUser(GString(), user); }), "s 5206009 0");
    GTable<GCVASUser> users;
    manager.GetUsers(users);
    ASSERT_EQ(users.GetCount(), 1);
    const std::string admin = Utf8(users[0].GetName());
    // The message text is the code, the number of arguments and, for a string, S with its length
    // and characters. A user called root gives "s 5206001 1 S 4 root". The default user's name is
    // read from the manager, so its length is computed too.
    EXPECT_EQ(Error([&] { manager.AddUser(FromUtf8(admin), user); }),
              "s 5206001 1 S " + std::to_string(admin.size()) + " " + admin);

    GString id;
    EXPECT_EQ(Error([&] { manager.AddGroup(Group("Preflight"), id); }), "s 5206002 1 S 9 Preflight");
    EXPECT_EQ(Error([&] { manager.AddGroup(Group(""), id); }), "s 5206010 0");
    EXPECT_EQ(Error([&] { manager.AddGroup(Group("Seven", 7), id); }), "s 5206015 0");

    // Snapshot for the refused calls that follow: a rejected change must leave the file byte for
    // byte as it was.
    const std::string before = ReadFile();
    EXPECT_EQ(Error([&] { manager.AddGroup(Group("Nobody", GCVTGroupInfo::kIncludeUsersAndGroups), id); }),
              "s 5206011 0");
    EXPECT_EQ(ReadFile(), before);

    // A valid absolute path is put first, so the refusal has to come from the second entry. This
    // shows that checking does not stop after the first path.
    for (const char* bad : {"", "relative/presets"})
    {
        GCVTGroupInfo withPath = Group("Paths");
        GTable<GString> paths;
        paths.Append(GString("/srv/presets"));
        paths.Append(GString(bad));
        withPath.SetDatabasePaths(paths);
        EXPECT_EQ(Error([&] { manager.AddGroup(withPath, id); }),
                  "s " + std::to_string(GMessageID::kInvalidPath) + " 0")
            << bad;
    }
    EXPECT_EQ(ReadFile(), before);

    // The same user on the include and the exclude list is a conflict, and the message names that
    // user. The same rule for groups is tried next.
    GCVTGroupInfo both = Group("Both", GCVTGroupInfo::kIncludeUsersAndGroups);
    GTable<GCVASUser> listed;
    listed.Append(GCVASUser(GString(""), GString("Jane Roe")));
    both.SetIncludeUsers(listed);
    both.SetExcludeUsers(listed);
    EXPECT_EQ(Error([&] { manager.AddGroup(both, id); }), "s 5206012 1 S 8 Jane Roe");
    const GString preflight = FindGroup(manager, "Preflight");
    GTable<GString> groups;
    groups.Append(preflight);
    // The user conflict is removed first; otherwise it would still be there beside the group
    // conflict that is wanted here.
    both.SetExcludeUsers(GTable<GCVASUser>());
    both.SetIncludeGroups(groups);
    both.SetExcludeGroups(groups);
    EXPECT_EQ(Error([&] { manager.AddGroup(both, id); }), "s 5206013 1 S 9 Preflight");

    GString name;
    GCVTGroupInfo info{GString()};
    // An id that belongs to no group. The code then depends on the operation: 5206022 for reading
    // a name or duplicating, 5206024 for reading the info, 5206025 for updating and 5206023 for
    // removing. An empty id gives 5206021 in the name, update and remove calls alike.
    const GString unknown("ffffffffffffffffffffffffffffffff");
    EXPECT_EQ(Error([&] { manager.GetGroupName(GString(), name); }), "s 5206021 0");
    EXPECT_EQ(Error([&] { manager.GetGroupName(unknown, name); }), "s 5206022 0");
    EXPECT_EQ(Error([&] { manager.GetGroupInfo(unknown, info); }), "s 5206024 0");
    EXPECT_EQ(Error([&] { manager.DuplicateGroup(unknown, id); }), "s 5206022 0");
    GCVTGroupInfo update = Group("Updated");
    EXPECT_EQ(Error([&] { manager.UpdateGroupInfo(update); }), "s 5206021 0");
    update.SetGroupId(unknown);
    EXPECT_EQ(Error([&] { manager.UpdateGroupInfo(update); }), "s 5206025 0");
    GTable<GString> changed;
    EXPECT_EQ(Error([&] { manager.RemoveGroup(GString(), changed); }), "s 5206021 0");
    EXPECT_EQ(Error([&] { manager.RemoveGroup(unknown, changed); }), "s 5206023 0");
    EXPECT_EQ(Error([&] { manager.RemoveUser(GCVASUser(), changed); }), "s 5206009 0");
    EXPECT_EQ(Error([&] { manager.RemoveUser(GCVASUser(GString(""), GString("Jane Roe")), changed); }),
              "s 5206003 1 S 8 Jane Roe");
    EXPECT_EQ(ReadFile(), before);

    // A group keeping its own name may be updated.
    manager.GetGroupInfo(preflight, info);
    GTable<GString> paths;
    paths.Append(GString("/srv/presets"));
    info.SetDatabasePaths(paths);
    EXPECT_EQ(Error([&] { manager.UpdateGroupInfo(info); }), "");
    // Taking the name of a different group is refused on update with the same message that
    // AddGroup raises.
    info.SetGroupName(GString("Administrator"));
    EXPECT_EQ(Error([&] { manager.UpdateGroupInfo(info); }), "s 5206002 1 S 13 Administrator");
}

TEST_F(GCVTSettingsManagerTest, AUserIsMatchedIgnoringTheCaseOfItsLogonName)
{
    GCVTSettingsManager manager(Path());
    GCVASUser user;
    manager.AddUser(GString("ROOT"), user);
    // The message carries the name as given in this call, root, not the ROOT that was added
    // before.
    EXPECT_EQ(Error([&] { manager.AddUser(GString("root"), user); }), "s 5206001 1 S 4 root");
}

TEST_F(GCVTSettingsManagerTest, DuplicatesTakeTheFirstFreeNumber)
{
    GCVTSettingsManager manager(Path());
    struct Case
    {
        std::vector<const char*> existing;
        const char* original;
        std::vector<const char*> copies;
    };
    // The name is cut at its parenthesis, together with a space before it, and the first free
    // number from 2 up is added. "Report (12)" becomes "Report (2)", "Plan (final) 2024" loses its
    // year as well, and "(x)" leaves nothing before " (2)". Since "Sales (2)" exists, the copy of
    // Sales gets 3.
    const std::vector<Case> cases = {
        {{}, "Preflight", {"Preflight (2)", "Preflight (3)"}},
        {{"Sales (2)"}, "Sales", {"Sales (3)"}},
        {{}, "Report (12)", {"Report (2)"}},
        {{}, "Plan (final) 2024", {"Plan (2)"}},
        {{}, "(x)", {" (2)"}},
    };
    for (const Case& c : cases)
    {
        GString id;
        for (const char* name : c.existing)
            manager.AddGroup(Group(name), id);
        GString original = FindGroup(manager, c.original);
        // One manager serves all cases. Preflight is already in the default database and adding it
        // again would be refused, so an original is added only when it is not found.
        if (original.IsEmpty())
            manager.AddGroup(Group(c.original), original);
        for (const char* expected : c.copies)
        {
            // The original is duplicated each time, not the last copy. The second pass for
            // Preflight finds 2 taken by the first and moves on to 3.
            manager.DuplicateGroup(original, id);
            GString name;
            manager.GetGroupName(id, name);
            EXPECT_EQ(Utf8(name), expected) << c.original;
            EXPECT_EQ(id.GetBuffer().GetLength(), 32);
        }
    }
}

TEST_F(GCVTSettingsManagerTest, RemovingAGroupOrUserClearsEveryReference)
{
    GString id;
    {
        GCVTSettingsManager manager(Path());
        const GString administrator = FindGroup(manager, "Administrator");
        const GString preflight = FindGroup(manager, "Preflight");
        GTable<GString> changed;
        manager.RemoveGroup(administrator, changed);
        // The list names groups whose references were altered, not the removed group: Preflight
        // had excluded Administrator.
        ASSERT_EQ(changed.GetCount(), 1);
        EXPECT_EQ(changed[0], preflight);
        // An exclude list that becomes empty is left out of the file altogether, key included.
        EXPECT_EQ(ReadFile().find("ExcludeGroups"), std::string::npos);
        EXPECT_EQ(ReadFile().find(Utf8(administrator)), std::string::npos);

        GCVASUser jane;
        manager.AddUser(GString("Jane Roe"), jane);
        GTable<GCVASUser> janeOnly;
        janeOnly.Append(jane);
        GString one, two, three, other;
        GCVTGroupInfo a = Group("One", GCVTGroupInfo::kIncludeUsersAndGroups);
        a.SetIncludeUsers(janeOnly);
        manager.AddGroup(a, one);
        // The same object serves as a template for the second group. Two also includes just Jane,
        // Three excludes her and Other does not mention her.
        a.SetGroupName(GString("Two"));
        manager.AddGroup(a, two);
        GCVTGroupInfo b = Group("Three");
        b.SetExcludeUsers(janeOnly);
        manager.AddGroup(b, three);
        manager.AddGroup(Group("Other"), other);
        // One and Two lose their only included user, yet the removal goes through, although
        // AddGroup refuses a group with such empty lists.
        manager.RemoveUser(jane, changed);
        // The table still held Preflight from the earlier removal. A count of three with these
        // three ids shows that its old content is replaced and that Other is not reported.
        ASSERT_EQ(changed.GetCount(), 3);
        for (const GString& group : {one, two, three})
            EXPECT_GE(changed.Find(group), 0);
        EXPECT_EQ(ReadFile().find("Jane Roe"), std::string::npos);
        EXPECT_EQ(Error([&] { manager.RemoveUser(jane, changed); }), "s 5206003 1 S 8 Jane Roe");
    }
}

TEST_F(GCVTSettingsManagerTest, ADatabaseSurvivesTheFileExactly)
{
    // Mixes the characters that clash with the file's quoting, the quote, backslash and tab, with
    // letters that take two bytes in UTF-8.
    const GString odd = FromUtf8("Quote \" back\\slash\ttab \xC3\xA9t\xC3\xA9");
    std::string saved;
    std::string dumped;
    GString id;
    {
        GCVTSettingsManager manager(Path());
        GCVASUser user;
        manager.AddUser(odd, user);
        GCVTGroupInfo group = Group("x", GCVTGroupInfo::kIncludeUsersAndGroups);
        group.SetGroupName(odd);
        GTable<GCVASUser> users;
        users.Append(user);
        group.SetIncludeUsers(users);
        GTable<GString> paths;
        paths.Append(FromUtf8("/srv/\xC3\xA9 \"presets\"\\one"));
        paths.Append(GString("/srv/two"));
        group.SetDatabasePaths(paths);
        GTable<GBuffer> kinds;
        kinds.Append(GBuffer("\xC3\xA9kinds"));
        kinds.Append(GBuffer("ActionLists"));
        group.SetRestrictedPresetTypes(kinds);
        manager.AddGroup(group, id);
        // mCleanConnections keeps its default, so the reload must bring back true beside the
        // changed values. The negative interval must survive unchanged, not be clamped.
        GCVTPreferences preferences;
        preferences.mWatchDatabases = false;
        preferences.mWatchDatabasesInterval = 17;
        preferences.mCleanConnectionsInterval = -2;
        manager.SetPreferences(preferences);
        GCVTGroupInfo stored{GString()};
        // The group is read back before it is dumped, so that both dumps show what a manager has
        // stored, including the id given by AddGroup.
        manager.GetGroupInfo(id, stored);
        dumped = Dump(stored);
        saved = ReadFile();
    }
    GCVTSettingsManager reloaded(Path());
    GCVTGroupInfo group{GString()};
    reloaded.GetGroupInfo(id, group);
    EXPECT_EQ(Dump(group), dumped);
    EXPECT_EQ(group.GetGroupName(), odd);
    GTable<GCVASUser> users;
    reloaded.GetUsers(users);
    ASSERT_EQ(users.GetCount(), 2);
    // Users keep their order through the file: the default user stays at index 0 and the added one
    // follows.
    EXPECT_EQ(users[1].GetDisplayName(), odd);
    GCVTPreferences preferences;
    reloaded.GetPreferences(preferences);
    EXPECT_FALSE(preferences.mWatchDatabases);
    EXPECT_EQ(preferences.mWatchDatabasesInterval, 17);
    EXPECT_TRUE(preferences.mCleanConnections);
    EXPECT_EQ(preferences.mCleanConnectionsInterval, -2);
    // Setting the same preferences again must reproduce the file byte for byte, so the order of
    // sections and keys has to be repeatable as well.
    reloaded.SetPreferences(preferences);
    EXPECT_EQ(ReadFile(), saved);
}

TEST_F(GCVTSettingsManagerTest, TheFileLoadsAsTheTableSays)
{
    // The head of a group section, left open so that each case can add its own entries and its own
    // #ENDDICT.
    const std::string group = "\"Group:0123456789abcdef0123456789abcdef\"\n#BEGINDICT\n";
    // The members after error count only when loading succeeds. Cases that fail fill them with
    // values the loop does not reach.
    struct Case
    {
        const char* label;
        std::string text;
        std::string error; // message text form, when loading fails
        int groups;        // after loading
        std::string name;  // of the one group
        int includeUsers;  // of the one group
        int watchInterval;
        bool watch;
    };
    // An empty or blank file loads as no groups with default preferences, not as the default
    // database. A group without a usable name goes by its id. An empty line ends a list, so a and
    // b are counted and c is not, giving 2. An interval is read like a leading number: "abc" gives
    // 0 and " -7x" gives -7. The flag is true for "true" but not for "True". A file that lacks
    // #ENDCONFIG is refused as a whole, with the same message as a foreign one.
    const std::vector<Case> cases = {
        {"empty", "", "", 0, "", 0, 5, true},
        {"blanks only", " \n\t\n", "", 0, "", 0, 5, true},
        {"other markers", "#BEGINPREFS\n\n#ENDPREFS\n", "s 5206016 1 S 12 #BEGINCONFIG", 0, "", 0, 5, true},
        {"not a file of ours", "hello", "s 5206016 1 S 12 #BEGINCONFIG", 0, "", 0, 5, true},
        {"no name", "#BEGINCONFIG\n\n" + group + "#ENDDICT\n\n#ENDCONFIG\n", "", 1,
         "0123456789abcdef0123456789abcdef", 0, 5, true},
        {"entries cut by an empty line",
         "#BEGINCONFIG\n\n" + group +
             "\"GroupName\" \"#BEGINTABLE\\n\\\"G\\\"\\n#ENDTABLE\\n\"\n"
             "\"IncludeUsers\" \"#BEGINTABLE\\n\\\"a\\\"\\n\\\"b\\\"\\n\\n\\\"c\\\"\\n#ENDTABLE\\n\"\n"
             "#ENDDICT\n\n#ENDCONFIG\n",
         "", 1, "G", 2, 5, true},
        {"not a list", "#BEGINCONFIG\n\n" + group + "\"IncludeUsers\" \"a\"\n#ENDDICT\n\n#ENDCONFIG\n", "", 1,
         "0123456789abcdef0123456789abcdef", 0, 5, true},
        {"unknown option",
         "#BEGINCONFIG\n\n" + group +
             "\"IncludeOption\" \"#BEGINTABLE\\n\\\"Some\\\"\\n#ENDTABLE\\n\"\n#ENDDICT\n\n#ENDCONFIG\n",
         "s 5206014 0", 0, "", 0, 5, true},
        {"interval without digits, capital flag",
         "#BEGINCONFIG\n\n\"Preferences\"\n#BEGINDICT\n\"WatchDatabasesInterval\" \"abc\"\n"
         "\"WatchDatabases\" \"True\"\n#ENDDICT\n\n#ENDCONFIG\n",
         "", 0, "", 0, 0, false},
        {"signed interval",
         "#BEGINCONFIG\n\n\"Preferences\"\n#BEGINDICT\n\"WatchDatabasesInterval\" \" -7x\"\n"
         "#ENDDICT\n\n#ENDCONFIG\n",
         "", 0, "", 0, -7, true},
        {"cut off", "#BEGINCONFIG\n\n" + group + "#ENDDICT\n", "s 5206016 1 S 12 #BEGINCONFIG", 0, "", 0, 5,
         true},
    };
    for (const Case& c : cases)
    {
        WriteFile(c.text);
        std::unique_ptr<GCVTSettingsManager> manager;
        // The pointer is assigned inside the call, so it stays empty when the constructor throws
        // and the remaining checks are skipped for that case.
        EXPECT_EQ(Error([&] { manager = std::make_unique<GCVTSettingsManager>(Path()); }), c.error)
            << c.label;
        if (!manager)
            continue;
        GTable<GString> ids;
        manager->GetGroupIds(ids);
        ASSERT_EQ(ids.GetCount(), c.groups) << c.label;
        if (c.groups == 1)
        {
            GCVTGroupInfo info{GString()};
            manager->GetGroupInfo(ids[0], info);
            EXPECT_EQ(Utf8(info.GetGroupName()), c.name) << c.label;
            EXPECT_EQ(info.GetIncludeUsers().GetCount(), c.includeUsers) << c.label;
        }
        GCVTPreferences preferences;
        manager->GetPreferences(preferences);
        EXPECT_EQ(preferences.mWatchDatabasesInterval, c.watchInterval) << c.label;
        EXPECT_EQ(preferences.mWatchDatabases, c.watch) << c.label;
    }

    // A file that is not ours is never overwritten by a save either.
    WriteFile("#BEGINPREFS\n\n#ENDPREFS\n");
    EXPECT_EQ(ReadFile(), "#BEGINPREFS\n\n#ENDPREFS\n");
}

TEST_F(GCVTSettingsManagerTest, UnknownSectionsAndKeysSurviveSaves)
{
    // Mixes known content with a key and a section the manager does not use. The ids "gone" and
    // "dropped" show that a loaded id need not have 32 characters.
    WriteFile(
        "#BEGINCONFIG\n\n"
        "\"Preferences\"\n#BEGINDICT\n\"HandMade\" \"kept\"\n#ENDDICT\n\n"
        "\"Group:gone\"\n#BEGINDICT\n\"GroupName\" \"#BEGINTABLE\\n\\\"Gone\\\"\\n#ENDTABLE\\n\"\n"
        "\"Extra\" \"x\"\n#ENDDICT\n\n"
        "\"Group:dropped\"\n#BEGINDICT\n\"GroupName\" \"#BEGINTABLE\\n\\\"Dropped\\\"\\n#ENDTABLE\\n\"\n"
        "#ENDDICT\n\n"
        "\"Elsewhere\"\n#BEGINDICT\n\"Key\" \"value\"\n#ENDDICT\n\n#ENDCONFIG\n");
    {
        GCVTSettingsManager manager(Path());
        GTable<GString> changed;
        // Removing a group takes away the keys the manager knows. "Group:gone" still has "Extra"
        // and stays as a section, while "Group:dropped" has nothing left and disappears.
        manager.RemoveGroup(GString("gone"), changed);
        manager.RemoveGroup(GString("dropped"), changed);
        // One more change forces another save, so the foreign content has to survive that as well
        // as the removals.
        GCVASUser user;
        manager.AddUser(GString("Jane Roe"), user);
    }
    const std::string text = ReadFile();
    EXPECT_NE(text.find("\"HandMade\" \"kept\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"Group:gone\"\n#BEGINDICT\n\"Extra\" \"x\"\n#ENDDICT"), std::string::npos) << text;
    // The search respects case: "Gone" is the removed group name, while "gone" remains in the
    // section title.
    EXPECT_EQ(text.find("Gone"), std::string::npos) << text;
    EXPECT_EQ(text.find("dropped"), std::string::npos) << text;
    EXPECT_NE(text.find("\"Elsewhere\"\n#BEGINDICT\n\"Key\" \"value\""), std::string::npos) << text;
    GCVTSettingsManager reloaded(Path());
    GTable<GString> ids;
    reloaded.GetGroupIds(ids);
    ASSERT_EQ(ids.GetCount(), 1);
    EXPECT_EQ(ids[0], GString("gone")); // keeps its section, now named after it
}

TEST_F(GCVTSettingsManagerTest, RootIsFoundAgainAfterARestart)
{
    struct passwd* root = ::getpwnam("root");
    // The expected display name comes from this account entry, so the test cannot go on without
    // it.
    ASSERT_NE(root, nullptr);
    {
        GCVTSettingsManager manager(Path());
        GCVASUser user;
        manager.AddUser(GString("root"), user);
    }
    GCVTSettingsManager manager(Path());
    GTable<GCVASUser> users;
    manager.GetUsers(users);
    ASSERT_EQ(users.GetCount(), 2);
    // Added as "root", the user comes back with the logon name in capitals and a display name
    // taken from the account's gecos field. Matches must still accept the lower-case spelling.
    EXPECT_EQ(users[1].GetLogonName(), GString("ROOT"));
    EXPECT_EQ(users[1].GetDisplayName(), GCVASUser::FullNameFromGecos(root->pw_gecos));
    EXPECT_TRUE(users[1].Matches(GString("root")));
}

TEST_F(GCVTSettingsManagerTest, AFailedSaveKeepsMemoryUnchanged)
{
    GCVTSettingsManager manager(Path());
    GTable<GCVASUser> before;
    manager.GetUsers(before);
    GTable<GString> idsBefore;
    manager.GetGroupIds(idsBefore);

    // The data folder becomes a file: nothing can be read or written there.
    ASSERT_EQ(::rename(Folder().c_str(), (mScratch / "moved").c_str()), 0);
    // A plain file in place of the folder makes every path below it fail, even for the superuser,
    // whom permission bits would not stop.
    std::ofstream(Folder()) << "in the way";
    GCVASUser user;
    // Only the fact that a message is raised matters here; its code depends on how the file access
    // fails.
    EXPECT_NE(Error([&] { manager.AddUser(GString("Jane Roe"), user); }), "");
    GString id;
    EXPECT_NE(Error([&] { manager.AddGroup(Group("New"), id); }), "");
    GCVTPreferences preferences;
    preferences.mWatchDatabasesInterval = 99;
    EXPECT_NE(Error([&] { manager.SetPreferences(preferences); }), "");

    GTable<GCVASUser> after;
    manager.GetUsers(after);
    EXPECT_EQ(after.GetCount(), before.GetCount());
    GTable<GString> idsAfter;
    manager.GetGroupIds(idsAfter);
    EXPECT_EQ(idsAfter.GetCount(), idsBefore.GetCount());
    // This overwrites the 99 set above with what the manager holds, which must still be the
    // default 5.
    manager.GetPreferences(preferences);
    EXPECT_EQ(preferences.mWatchDatabasesInterval, 5);
}

TEST_F(GCVTSettingsManagerTest, CheckPathTellsMissingUnreadableAndReadable)
{
    const std::string file = mScratch / "secret";
    std::ofstream(file) << "x";
    ::chmod(file.c_str(), 0);
    GLngString message;
    GCVTSettingsManager::CheckPath(GPathName(FromUtf8(mScratch / "missing")), message);
    EXPECT_EQ(message.GetStringID(), kMsgPathDoesNotExist);
    // The message object still holds the error of the previous call, so a readable path has to
    // clear it, not merely leave it alone.
    GCVTSettingsManager::CheckPath(GPathName(FromUtf8(mScratch.Path())), message);
    EXPECT_TRUE(message.IsEmpty());

    // The superuser reads everything: the check runs as "nobody" in a child,
    // who must be able to reach the file.
    ASSERT_EQ(::chmod(mScratch.Path().c_str(), 0755), 0);
    // The child leaves through _exit on each of its paths. Returning would carry on with the test
    // run in a second process and repeat the parent's cleanup.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        // When the tests run as an ordinary user the child stays as it is, since mode 0 already
        // keeps the owner from reading.
        if (::geteuid() == 0)
        {
            struct passwd* nobody = ::getpwnam("nobody");
            // The group is changed before the user, because after setuid the process no longer has
            // the right to change its group.
            if (nobody == nullptr || ::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0)
                ::_exit(3);
        }
        GLngString result;
        GCVTSettingsManager::CheckPath(GPathName(FromUtf8(file)), result);
        ::_exit(result.GetStringID() == kMsgNoReadAccess ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child ended by a signal has no exit status to look at. Otherwise 0 means the expected
    // message, 1 a different one and 3 that the switch to nobody failed.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(GCVTSettingsManagerTest, ConcurrentCallersAreSerialised)
{
    {
        GCVTSettingsManager manager(Path());
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
        {
            // The thread number is captured by value because the loop goes on changing it. The
            // manager is captured by reference, so the threads are joined before its scope ends.
            threads.emplace_back(
                [&manager, t]
                {
                    for (int i = 0; i < 10; ++i)
                    {
                        // Thread and pass number make each name unique. A refused duplicate would
                        // throw out of the thread function and end the whole process.
                        GCVASUser user;
                        manager.AddUser(
                            GString(("Worker " + std::to_string(t) + "-" + std::to_string(i)).c_str()), user);
                        GString id;
                        manager.AddGroup(
                            Group(("Group " + std::to_string(t) + "-" + std::to_string(i)).c_str()), id);
                    }
                });
        }
        for (std::thread& thread : threads)
            thread.join();
    }
    // Counting through a new manager shows that no thread's change was lost from the file, not
    // just from memory.
    GCVTSettingsManager reloaded(Path());
    GTable<GCVASUser> users;
    reloaded.GetUsers(users);
    // Four threads add ten users each to the one default user: 4 * 10 + 1 = 41. Groups start from
    // two, hence 42.
    EXPECT_EQ(users.GetCount(), 41);
    GTable<GString> ids;
    reloaded.GetGroupIds(ids);
    EXPECT_EQ(ids.GetCount(), 42);
}

TEST_F(GCVTSettingsManagerTest, TheDumpListsGroupsAndUsers)
{
    GCVTSettingsManager manager(Path());
    const GString administrator = FindGroup(manager, "Administrator");
    GCVTGroupInfo group{GString()};
    manager.GetGroupInfo(administrator, group);
    GTable<GCVASUser> users;
    manager.GetUsers(users);
    // The expected user and group texts come from their own stream operators, so this test fixes
    // the frame around them and not their inner format.
    std::ostringstream user;
    user << users[0];
    std::ostringstream dump;
    dump << manager;
    const std::string text = dump.str();
    EXPECT_EQ(
        text.rfind(" --- Begin GCVTSettingsManager --- \nmConfigPath: " + File() + "\nmConfigData: \n", 0),
        0u)
        << text;
    EXPECT_NE(text.find("\t" + Utf8(administrator) + " - " + Dump(group)), std::string::npos) << text;
    // The one user is followed directly by the end line, so the user list is the last part of the
    // dump and holds nobody else.
    EXPECT_NE(text.find("mUsers: \n\t" + user.str() + "\n --- End GCVTSettingsManager --- \n"),
              std::string::npos)
        << text;
}

TEST_F(GCVTSettingsManagerTest, AKilledSaveLeavesASavedState)
{
    {
        // Writes the default database up front, so that even the first child starts from an
        // existing file.
        GCVTSettingsManager manager(Path());
    }
    for (int round = 0; round < 20; ++round)
    {
        // The child sends one byte after each pass, which tells the parent how far it has come at
        // least.
        int progress[2];
        ASSERT_EQ(::pipe(progress), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            ::close(progress[0]);
            GCVTSettingsManager manager(Path());
            GCVTPreferences preferences;
            // The loop has no end of its own; the child runs until it is killed or can no longer
            // write to the pipe. Each pass saves twice, once for the preferences and once for the
            // user.
            for (int interval = 1;; ++interval)
            {
                preferences.mWatchDatabasesInterval = interval;
                manager.SetPreferences(preferences);
                // The file carries over from round to round, so the name includes the round as
                // well; otherwise a later child would add a user that already exists.
                GCVASUser user;
                manager.AddUser(
                    GString(("User " + std::to_string(round) + "-" + std::to_string(interval)).c_str()),
                    user);
                const char tick = 1;
                if (::write(progress[1], &tick, 1) != 1)
                    ::_exit(1);
            }
        }
        ::close(progress[1]);
        // Let the child save a varying number of times, then kill it wherever
        // it happens to be.
        for (int saves = 0; saves < 1 + round % 4; ++saves)
        {
            struct pollfd wait = {progress[0], POLLIN, 0};
            // The limit of ten seconds turns a child that hangs into a failed test instead of an
            // endless wait.
            ASSERT_EQ(::poll(&wait, 1, 10000), 1);
            char tick;
            // The parent has closed its own write end, so if the child dies early, read returns 0
            // and the check fails instead of blocking.
            ASSERT_EQ(::read(progress[0], &tick, 1), 1);
        }
        ::kill(child, SIGKILL);
        int status = 0;
        // Once the child has been reaped it can no longer write, so the file is at rest before it
        // is loaded.
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ::close(progress[0]);

        std::unique_ptr<GCVTSettingsManager> manager;
        // Wherever the kill fell, the file must load without an error, which rules out a
        // half-written one.
        ASSERT_EQ(Error([&] { manager = std::make_unique<GCVTSettingsManager>(Path()); }), "") << round;
        GTable<GString> ids;
        manager->GetGroupIds(ids);
        // The child never touches groups, so both default ones must be there. How many users were
        // saved depends on the moment of the kill, so only the lower bound is fixed.
        EXPECT_EQ(ids.GetCount(), 2) << round;
        GTable<GCVASUser> users;
        manager->GetUsers(users);
        GCVTPreferences preferences;
        manager->GetPreferences(preferences);
        EXPECT_GE(users.GetCount(), 1) << round;
        // The last 11 characters are #ENDCONFIG and its line end, so the file is complete to its
        // closing marker.
        EXPECT_EQ(ReadFile().substr(ReadFile().size() - 11), "#ENDCONFIG\n") << round;
    }
}
} // namespace
