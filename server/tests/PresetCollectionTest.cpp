/*
 * Checks which preset files a user is given, starting from the groups kept by the settings
 * manager. Group membership decides which folders count, the folders are walked for files of the
 * wanted kinds, and the first folder in text order wins when two hold the same relative path.
 * Other tests take single stages alone: membership and restriction, the walk of one folder, the
 * containment check on resolved paths, and the signatures that compare users across two group
 * tables. The fixture opens a settings file in a scratch folder and removes its groups, so each of
 * its tests sees just the groups it adds.
 */
#include "server/presets/PresetCollection.h"

#include "foundation/errors/GMessageID.h"
#include "foundation/files/GFileType.h"
#include "foundation/tests/support/ExceptionTestSupport.h"
#include "foundation/tests/support/FoundationTest.h"
#include "foundation/tests/support/ScratchFolder.h"
#include "foundation/tests/support/StringTestSupport.h"
#include "server/app/GCVToolsLayer.h"
#include "server/digest/MD5.h"
#include "server/presets/PresetFolderContainment.h"
#include "server/settings/GCVTSettingsManager.h"
#include "server/sync/GCVCCommonLayer.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{
// An id for GFileType::FindByID. SetUp checks that it leads to the extension "val", which the
// files in the walk tests carry.
constexpr int kActionLists = 5;
// The file type whose restriction key is "PreflightProfiles", as the restriction test shows by
// asking both ways.
constexpr int kPreflightProfiles = 2;

GString U(const std::string& text)
{
    return GString::FromUTF8(text.c_str());
}

using string_test::Utf8;

std::string Text(const GBuffer& buffer)
{
    // A std::string must not be built from a null pointer, so a buffer without data is read as the
    // empty string.
    return std::string(buffer.GetData() == nullptr ? "" : buffer.GetData(), buffer.GetLength());
}

void WriteFile(const std::string& path, const std::string& content)
{
    // The temporary stream is flushed and closed at the end of the statement, so the content can
    // be read back at once. Binary mode keeps the bytes as given, which matters for the digest.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

void MakeFolder(const std::string& path)
{
    // ASSERT_EQ returns from the function it stands in, so this helper must be void, and a failure
    // here does not by itself leave the calling test.
    ASSERT_EQ(0, ::mkdir(path.c_str(), 0700));
}

// A group in short form: the defaults give one that includes everybody and has empty lists, so a
// test names only what differs. Designated initializers must follow the order of these fields.
struct GroupShape
{
    std::string name = {};
    int option = GCVTGroupInfo::kIncludeEverybody;
    std::vector<std::string> includeUsers = {};
    std::vector<std::string> excludeUsers = {};
    std::vector<std::string> includeGroups = {}; // ids
    std::vector<std::string> excludeGroups = {}; // ids
    std::vector<std::string> paths = {};
    std::vector<std::string> restricted = {};
};

class PresetCollectionTest : public FoundationTest
{
protected:
    void SetUp() override
    {
        mTools = std::make_unique<GCVToolsLayer>(GPathName(), true, GPathName());
        GCVToolsLayer::CreateSettingsManager(GPathName(U(mScratch / "QuarlexCorvane_1.config")));
        // Start from no groups at all.
        GTable<GString> ids;
        // The ids are gathered before the loop, so removing groups does not disturb the table
        // being walked.
        Settings().GetGroupIds(ids);
        for (const GString& id : ids)
        {
            GTable<GString> changed;
            Settings().RemoveGroup(id, changed);
        }
        mLayer = std::make_unique<GCVCCommonLayer>(GPathName(), false);
        mKinds.Append(GFileType::FindByID(kActionLists));
        // A fatal failure in SetUp skips the test body, so no test goes on with a null kind.
        ASSERT_NE(nullptr, mKinds[0]);
        ASSERT_EQ("val", Utf8(mKinds[0]->GetExtensionRef()));
    }
    void TearDown() override
    {
        // Released in the reverse order of creation.
        mLayer.reset();
        mTools.reset();
    }

    // Needs the settings manager that SetUp creates; the pointer is dereferenced without a check.
    static GCVTSettingsManager& Settings() { return *GCVToolsLayer::GetSettingsManager(); }

    static GCVTGroupInfo Build(const GroupShape& shape)
    {
        GCVTGroupInfo group{U(shape.name)};
        group.SetIncludeOption(shape.option);
        GTable<GCVASUser> users;
        for (const std::string& name : shape.includeUsers)
            users.Append(GCVASUser(U(name)));
        group.SetIncludeUsers(users);
        // The table is used again, so it must be emptied first; otherwise the included users would
        // be excluded too. The same holds for the texts below, which serve three lists in turn.
        users.RemoveAll();
        for (const std::string& name : shape.excludeUsers)
            users.Append(GCVASUser(U(name)));
        group.SetExcludeUsers(users);
        GTable<GString> texts;
        for (const std::string& id : shape.includeGroups)
            texts.Append(U(id));
        group.SetIncludeGroups(texts);
        texts.RemoveAll();
        for (const std::string& id : shape.excludeGroups)
            texts.Append(U(id));
        group.SetExcludeGroups(texts);
        texts.RemoveAll();
        for (const std::string& path : shape.paths)
            texts.Append(U(path));
        group.SetDatabasePaths(texts);
        GTable<GBuffer> keys;
        for (const std::string& key : shape.restricted)
            keys.Append(GBuffer(key.c_str()));
        group.SetRestrictedPresetTypes(keys);
        return group;
    }

    // Returns the id that AddGroup fills in. Groups refer to each other by this id, not by name,
    // so a group must be added before another can list it.
    static std::string Add(const GroupShape& shape)
    {
        GString id;
        Settings().AddGroup(Build(shape), id);
        return Utf8(id);
    }

    static void Update(const std::string& id, const GroupShape& shape)
    {
        // Build starts from the defaults, so the shape has to repeat whatever is meant to stay, as
        // the tests do with excludeUsers.
        GCVTGroupInfo group = Build(shape);
        group.SetGroupId(U(id));
        Settings().UpdateGroupInfo(group);
    }

    // The relative paths collected for the user, in order.
    std::vector<std::string> Collect(const std::string& user)
    {
        GTable<GCVCPresetFile> files;
        CollectUserPresetFiles(Settings(), U(user), mKinds, files);
        return Relative(files);
    }

    static std::vector<std::string> Relative(const GTable<GCVCPresetFile>& files)
    {
        std::vector<std::string> out;
        for (const GCVCPresetFile& file : files)
            out.push_back(Utf8(file.mRelativePath.GetNativePath()));
        return out;
    }

    // Walks one folder directly, without any groups or settings.
    std::vector<std::string> Walk(const std::string& folder)
    {
        GTable<GCVCPresetFile> files;
        CollectPresetFilesInFolder(GPathName(U(folder)), mKinds, files);
        return Relative(files);
    }

    ScratchFolder mScratch;
    std::unique_ptr<GCVToolsLayer> mTools;
    std::unique_ptr<GCVCCommonLayer> mLayer;
    GTable<GFileType*> mKinds;
};

using Names = std::vector<std::string>;

TEST_F(PresetCollectionTest, ExclusionWinsAndLoopsEnd)
{
    // The group includes everybody, so bob is kept out by the exclusion alone.
    const std::string everybody = Add({.name = "Everybody but Bob", .excludeUsers = {"bob"}});
    EXPECT_FALSE(IsUserInGroup(Settings(), U("bob"), U(everybody)));
    EXPECT_TRUE(IsUserInGroup(Settings(), U("alice"), U(everybody)));

    // A and B include each other.
    const GroupShape a{.name = "A", .option = GCVTGroupInfo::kIncludeUsersAndGroups, .includeUsers = {"x"}};
    // A loop takes two steps: A is added without B to get an id, B is added with that id, and then
    // A is updated to list B.
    const std::string idA = Add(a);
    const std::string idB = Add({.name = "B",
                                 .option = GCVTGroupInfo::kIncludeUsersAndGroups,
                                 .includeUsers = {"y"},
                                 .includeGroups = {idA}});
    GroupShape aIncludesB = a;
    aIncludesB.includeGroups = {idB};
    Update(idA, aIncludesB);
    GTable<GString> path;
    // The search for z goes from A to B and back to A, where it has to end. The path table must
    // come back empty, since it is passed in again later.
    EXPECT_EQ(kMembershipNotMember, EvaluateGroupMembership(Settings(), U("z"), U(idA), path, GString()));
    EXPECT_EQ(0, path.GetCount());
    // y is listed only in B and x only in A, so each answer must come through the other group.
    EXPECT_TRUE(IsUserInGroup(Settings(), U("y"), U(idA)));
    EXPECT_TRUE(IsUserInGroup(Settings(), U("x"), U(idB)));

    // C excludes D, D includes C: nobody is a member of C.
    const std::string idC = Add({.name = "C"});
    const std::string idD =
        Add({.name = "D", .option = GCVTGroupInfo::kIncludeUsersAndGroups, .includeGroups = {idC}});
    // Closes the loop through an exclusion: whether alice is in C depends on D, and D depends on C
    // again. The answer for C is no, even though C includes everybody.
    Update(idC, {.name = "C", .excludeGroups = {idD}});
    for (const char* user : {"alice", "bob", "x"})
        EXPECT_FALSE(IsUserInGroup(Settings(), U(user), U(idC))) << user;

    // An unknown group answers nothing.
    EXPECT_EQ(kMembershipNoAnswer,
              EvaluateGroupMembership(Settings(), U("alice"), U("no such id"), path, GString()));
}

TEST_F(PresetCollectionTest, RestrictedOnlyWhenEveryIncludingGroupRestricts)
{
    const std::string one = Add({.name = "One", .restricted = {"PreflightProfiles"}});
    const std::string two = Add({.name = "Two", .excludeUsers = {"carol"}});
    // Starts as true so that the false below shows that GetRestricted has written its result.
    bool restricted = true;
    // Alice is in both groups and only One restricts the kind, so Two leaves it open to her.
    GetRestricted(Settings(), U("alice"), GBuffer("PreflightProfiles"), restricted);
    EXPECT_FALSE(restricted);
    EXPECT_FALSE(GetRestrictedForFileType(Settings(), U("alice"), kPreflightProfiles));
    // Carol is only in One.
    EXPECT_TRUE(GetRestrictedForFileType(Settings(), U("carol"), kPreflightProfiles));
    // One lists a single key, and it does not reach the other file type.
    EXPECT_FALSE(GetRestrictedForFileType(Settings(), U("carol"), kActionLists));

    Update(two, {.name = "Two", .excludeUsers = {"carol"}, .restricted = {"PreflightProfiles"}});
    EXPECT_TRUE(GetRestrictedForFileType(Settings(), U("alice"), kPreflightProfiles));

    // Nobody includes Dave, though every group restricts the kind.
    Update(one, {.name = "One", .excludeUsers = {"dave"}, .restricted = {"PreflightProfiles"}});
    Update(two, {.name = "Two", .excludeUsers = {"dave"}, .restricted = {"PreflightProfiles"}});
    // With no including group, "every group restricts" would hold emptily. The expected answer is
    // false, so this case needs its own handling.
    EXPECT_FALSE(GetRestrictedForFileType(Settings(), U("dave"), kPreflightProfiles));

    // The key compares exactly.
    Update(one, {.name = "One", .restricted = {"preflightprofiles"}});
    Update(two, {.name = "Two", .restricted = {"preflightprofiles"}});
    EXPECT_FALSE(GetRestrictedForFileType(Settings(), U("alice"), kPreflightProfiles));
    // This call looks at one group and no user. It finds the key as spelled in the group and
    // misses it in the other case.
    EXPECT_TRUE(IsPresetTypeRestrictedInGroup(Settings(), GBuffer("preflightprofiles"), U(one)));
    EXPECT_FALSE(IsPresetTypeRestrictedInGroup(Settings(), GBuffer("PreflightProfiles"), U(one)));

    // No groups at all.
    for (const std::string& id : {one, two})
    {
        GTable<GString> changed;
        Settings().RemoveGroup(U(id), changed);
    }
    EXPECT_FALSE(GetRestrictedForFileType(Settings(), U("alice"), kPreflightProfiles));
}

TEST_F(PresetCollectionTest, FoldersOfIncludingGroupsWalkedOnceInTextOrder)
{
    const std::string b = mScratch / "b";
    const std::string a = mScratch / "a";
    const std::string upperA = mScratch / "A";
    // The names a and A must be two folders, so this test needs a file system that tells case
    // apart.
    for (const std::string& folder : {a, b, upperA})
        MakeFolder(folder);
    // The three files share a relative path but not their content, so path and digest both show
    // which folder won.
    WriteFile(b + "/same.val", "from b");
    WriteFile(a + "/same.val", "from a");
    WriteFile(upperA + "/same.val", "from A");
    WriteFile(upperA + "/only upper.val", "A only");
    MakeFolder(a + "/sub");
    WriteFile(a + "/sub/deep.val", "deep");
    WriteFile(a + "/other.txt", "not a preset");

    // Folder a stands in both groups, and G1 lists b before a, so following the groups' own order
    // would put b first.
    Add({.name = "G1", .paths = {b, a}});
    Add({.name = "G2", .paths = {a, upperA}});
    Add({.name = "Excluded", .excludeUsers = {"alice"}, .paths = {mScratch / "nowhere"}});

    // "/…/A" sorts before "/…/a": its same.val wins.
    GTable<GCVCPresetFile> files;
    CollectUserPresetFiles(Settings(), U("alice"), mKinds, files);
    Names relative = Relative(files);
    // Sorted because the order in which the walk meets the files is not part of what is checked
    // here.
    std::sort(relative.begin(), relative.end());
    EXPECT_EQ((Names{"only upper.val", "same.val", "sub/deep.val"}), relative);
    for (const GCVCPresetFile& file : files)
    {
        if (Utf8(file.mRelativePath.GetNativePath()) == "same.val")
        {
            EXPECT_EQ(upperA + "/same.val", Utf8(file.mPath.GetNativePath()));
            EXPECT_EQ(Text(MD5Digest(GBuffer("from A"))), Text(file.mDigest));
        }
        EXPECT_EQ(mKinds[0], file.mFileType);
    }

    GTable<GPathName> folders;
    // This entry must be gone afterwards: the call replaces the content of the table and does not
    // add to it.
    folders.Append(GPathName("/stale"));
    CollectUserDatabaseFolders(Settings(), U("alice"), folders);
    // Each folder once, in the settings manager's group order (not sorted).
    auto texts = [&]
    {
        Names out;
        for (const GPathName& folder : folders)
            out.push_back(Utf8(folder.GetNativePath()));
        std::sort(out.begin(), out.end());
        return out;
    };
    // Three folders from four entries, since a is listed by two groups but wanted once.
    Names expected{upperA, a, b};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, texts());

    // Only the excluding group leaves Alice out.
    CollectUserDatabaseFolders(Settings(), U("zoe"), folders);
    // This folder was never made, yet it is listed: gathering the folders does not look at the
    // disk.
    expected.push_back(mScratch / "nowhere");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, texts());
    GTable<GString> ids;
    Settings().GetGroupIds(ids);
    for (const GString& id : ids)
    {
        GTable<GString> changed;
        Settings().RemoveGroup(id, changed);
    }
    CollectUserDatabaseFolders(Settings(), U("alice"), folders);
    // The table held four folders after the call for zoe, so zero shows that it is emptied even
    // when there is nothing to add.
    EXPECT_EQ(0, folders.GetCount());
    EXPECT_TRUE(Collect("alice").empty());
}

TEST_F(PresetCollectionTest, WalkTakesMatchingRegularFilesInsideTheFolder)
{
    const std::string root = mScratch / "presets";
    MakeFolder(root);
    WriteFile(root + "/plain.val", "plain");
    WriteFile(root + "/A.VAL", "upper case extension");
    WriteFile(root + "/.hidden.val", "hidden");
    WriteFile(root + "/noext", "none");
    // The name matches but it is not a regular file, and opening a FIFO for reading could block
    // until a writer comes.
    ASSERT_EQ(0, ::mkfifo((root + "/pipe.val").c_str(), 0600));
    MakeFolder(root + "/sub");
    WriteFile(root + "/sub/inner.val", "inner");
    // A loop back to the top, links out of the folder, and a link to a file
    // inside it.
    ASSERT_EQ(0, ::symlink(root.c_str(), (root + "/sub/loop").c_str()));
    ASSERT_EQ(0, ::symlink("/etc", (root + "/etc").c_str()));
    const std::string outside = mScratch / "outside.val";
    WriteFile(outside, "secret");
    ASSERT_EQ(0, ::symlink(outside.c_str(), (root + "/leak.val").c_str()));
    ASSERT_EQ(0, ::symlink((root + "/plain.val").c_str(), (root + "/alias.val").c_str()));

    Names found = Walk(root);
    std::sort(found.begin(), found.end());
    // A.VAL is left out because the extension is compared with its case. The links etc and
    // leak.val lead outside and are dropped, and sub/loop adds nothing. The link alias.val leads
    // to a file inside and is listed under its own name.
    EXPECT_EQ((Names{".hidden.val", "alias.val", "plain.val", "sub/inner.val"}), found);

    // A path that names a file gives that file under its name; a missing one
    // nothing; an empty or relative one raises 40068.
    EXPECT_EQ((Names{"plain.val"}), Walk(root + "/plain.val"));
    EXPECT_TRUE(Walk(root + "/missing").empty());
    EXPECT_EQ(GMessageID::kInvalidPath, ThrownMessageID([&] { Walk(""); }));
    EXPECT_EQ(GMessageID::kInvalidPath, ThrownMessageID([&] { Walk("relative/presets"); }));
}

TEST_F(PresetCollectionTest, AFolderReachedThroughLinksIsJudgedWhereTheLinksLead)
{
    const std::string real = mScratch / "real";
    MakeFolder(real);
    MakeFolder(real + "/sub");
    WriteFile(real + "/sub/inner.val", "inner");
    // A second name for a folder inside, and one for a folder elsewhere.
    ASSERT_EQ(0, ::symlink((real + "/sub").c_str(), (real + "/again").c_str()));
    const std::string elsewhere = mScratch / "elsewhere";
    MakeFolder(elsewhere);
    WriteFile(elsewhere + "/far.val", "far");
    ASSERT_EQ(0, ::symlink(elsewhere.c_str(), (real + "/away").c_str()));
    // The preset folder itself is named through a link.
    const std::string named = mScratch / "presets";
    ASSERT_EQ(0, ::symlink(real.c_str(), named.c_str()));

    Names found = Walk(named);
    std::sort(found.begin(), found.end());
    // Both names of the one folder are listed, so the guard against loops must not drop a folder
    // merely because it was met before under another name. The files under away are left out
    // because that link leads elsewhere.
    EXPECT_EQ((Names{"again/inner.val", "sub/inner.val"}), found);
    GTable<GCVCPresetFile> files;
    CollectPresetFilesInFolder(GPathName(U(named)), mKinds, files);
    // Searching backwards from position 0 can match only at the start, so a result of 0 means that
    // the path begins with the link's name and not with the folder it leads to.
    for (const GCVCPresetFile& file : files)
        EXPECT_EQ(0u, Utf8(file.mPath.GetNativePath()).rfind(named + "/", 0))
            << "listed under the name asked for";
}

TEST_F(PresetCollectionTest, UnreadableFileLeavesRoomForTheNextOne)
{
    // A FIFO is never hashed; root could read a 0000 file, so it stands in
    // for a file whose digest cannot be computed.
    const std::string first = mScratch / "1";
    const std::string second = mScratch / "2";
    MakeFolder(first);
    MakeFolder(second);
    ASSERT_EQ(0, ::mkfifo((first + "/x.val").c_str(), 0600));
    WriteFile(second + "/x.val", "second");
    // Folder 1 sorts first, so its x.val would normally hide the one in folder 2. An entry that
    // yields no preset must not claim the relative path.
    Add({.name = "G", .paths = {first, second}});
    GTable<GCVCPresetFile> files;
    CollectUserPresetFiles(Settings(), U("alice"), mKinds, files);
    // Fatal, because the next line reads the first entry.
    ASSERT_EQ(1, files.GetCount());
    EXPECT_EQ(second + "/x.val", Utf8(files[0].mPath.GetNativePath()));
}

TEST_F(PresetCollectionTest, ContainmentComparesResolvedPathsAtASlash)
{
    ScratchFolder scratch;
    const std::string root = scratch / "presets";
    // The name begins with the whole of the other folder's path, so a plain prefix test would take
    // its files for files in presets.
    const std::string sibling = scratch / "presets-old";
    ASSERT_EQ(0, ::mkdir(root.c_str(), 0700));
    ASSERT_EQ(0, ::mkdir(sibling.c_str(), 0700));
    WriteFile(root + "/in.val", "in");
    WriteFile(sibling + "/out.val", "out");
    ASSERT_EQ(0, ::symlink((sibling + "/out.val").c_str(), (root + "/sneaky.val").c_str()));
    // A relative link target is resolved from the folder that holds the link, so this one leads to
    // in.val in presets.
    ASSERT_EQ(0, ::symlink("../presets/in.val", (sibling + "/back.val").c_str()));
    ASSERT_EQ(0, ::symlink(root.c_str(), (scratch / "link-to-presets").c_str()));
    // The row through sub/.. expects true although no sub is made here, so that step cannot depend
    // on the folder being on disk. The missing file, the relative path and the empty paths all
    // count as outside. The last row needs care at the slash: "/" with another slash added would
    // be a prefix of nothing.
    const struct
    {
        std::string item;
        std::string folder;
        // True when the item, with links followed, is the folder itself or lies below it.
        bool inside;
    } rows[] = {
        {root + "/in.val", root, true},
        {root, root, true},
        {root + "/sub/../in.val", root, true},
        {root + "/sneaky.val", root, false},
        {sibling + "/out.val", root, false},
        {sibling + "/back.val", root, true},
        {root + "/in.val", scratch / "link-to-presets", true},
        {root + "/../presets-old/out.val", root, false},
        {root + "/missing.val", root, false},
        {"/etc/passwd", root, false},
        {"relative.val", root, false},
        {"", root, false},
        {root + "/in.val", "", false},
        {"/etc/passwd", "/", true},
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.inside, IsInsidePresetFolder(GPathName(U(row.item)), GPathName(U(row.folder))))
            << row.item << " in " << row.folder;
}
} // namespace

namespace
{
// Whether the two users got the same membership signature.
struct SignaturePair
{
    const char* mFirst;
    const char* mSecond;
    bool mSame;
};
} // namespace

TEST_F(PresetCollectionTest, MembershipSignaturesAgreeExactlyForUsersInTheSameLists)
{
    // Logon names match in any case, display names exactly. bob stands in
    // Team by both names and in Other by his display name alone; fay in both
    // by both names; zed in Other by his logon name alone; gus is excluded
    // from Team after the change.
    const auto group = [](const char* id, const std::vector<std::pair<const char*, const char*>>& included,
                          const std::vector<std::pair<const char*, const char*>>& excluded)
    {
        GCVTGroupInfo info{U(id)};
        // Limits the group to its listed users; with everybody included, the lists could not tell
        // the users apart.
        info.SetIncludeOption(GCVTGroupInfo::kIncludeUsersAndGroups);
        GTable<GCVASUser> users;
        for (const auto& [logon, display] : included)
            users.Append(GCVASUser(U(logon), U(display)));
        info.SetIncludeUsers(users);
        // Emptied so that the included users do not end up in the excluded list as well.
        users.RemoveAll();
        for (const auto& [logon, display] : excluded)
            users.Append(GCVASUser(U(logon), U(display)));
        info.SetExcludeUsers(users);
        return info;
    };
    GCVTGroupTable before;
    before.Set(U("team"),
               group("team", {{"ANNA", "anna"}, {"BOB", "bob"}, {"CARL", "Carl"}, {"FAY", "fay"}}, {}));
    before.Set(U("other"), group("other", {{"ZEBU", "bob"}, {"FAY", "fay"}, {"ZED", "Zedd"}}, {}));
    // Begins as a copy, so the two tables differ only in the excluded users of team.
    GCVTGroupTable after = before;
    after.Set(U("team"), group("team", {{"ANNA", "anna"}, {"BOB", "bob"}, {"CARL", "Carl"}, {"FAY", "fay"}},
                               {{"GUS", "gus"}}));
    // Built from both tables, so a signature covers the lists before and after the change. That is
    // why gus, who appears only in the second table, differs from a user in no list.
    const GCVTMembershipIndex index(before, after);
    // What counts is the set of lists, not the name that matched. Anna and carl are each in Team
    // alone; bob and fay are each in Team and Other, although bob is found in Other only by a
    // display name.
    const SignaturePair rows[] = {
        {"anna", "Anna", true},    // the logon name in another case
        {"anna", "carl", true},    // carl by his logon name alone
        {"anna", "bob", false},    // bob is in Other too
        {"bob", "fay", true},      // the same lists, found through other names
        {"zed", "anna", false},    // Other alone
        {"zed", "bob", false},     //
        {"nobody", "hal", true},   // in no list
        {"nobody", "anna", false}, //
        {"gus", "nobody", false},  // excluded after the change
        {"gus", "anna", false},    //
    };
    for (const SignaturePair& row : rows)
    {
        std::string first;
        std::string second;
        // Both lookups must succeed before the comparison, since two strings left empty would
        // count as the same signature.
        ASSERT_TRUE(index.GetSignature(U(row.mFirst), first)) << row.mFirst;
        ASSERT_TRUE(index.GetSignature(U(row.mSecond), second)) << row.mSecond;
        EXPECT_EQ(first == second, row.mSame) << row.mFirst << " " << row.mSecond;
    }
    std::string none;
    // A user in no list is a normal answer: the call returns true and the signature is empty.
    ASSERT_TRUE(index.GetSignature(U("nobody"), none));
    EXPECT_TRUE(none.empty());
}
