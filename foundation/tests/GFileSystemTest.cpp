/*
 * Checks creating, naming, copying and deleting files and folders, and finding special folders by
 * number. Most tests lay out a small tree below a temporary root, call GFileSystem and then look
 * at the disk; expected failures are told apart by the message ID of the exception. Links run
 * through the copy and delete tests: they are copied as links, and a cycle must not keep a walk
 * going. Special folders are cached for the whole process, so tests that change the environment or
 * register a folder also remove the entries concerned.
 */
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "foundation/errors/GSimpleException.h"
#include "foundation/files/GFileSystem.h"
#include "foundation/files/GFileSystemIterator.h"
#include "foundation/files/GFileType.h"
#include "support/EnvironmentScope.h"
#include "support/ExceptionTestSupport.h"
#include "support/FilesTestSupport.h"

using namespace files_test;

namespace
{

bool IsDigits(const std::string& inText)
{
    // The empty text needs its own check, because the search finds no wrong character in it
    // either.
    return !inText.empty() && inText.find_first_not_of("0123456789") == std::string::npos;
}

std::string NameOf(const GPathName& inPath)
{
    const std::string native = inPath.GetNativeBytes();
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole text is returned.
    return native.substr(native.rfind('/') + 1);
}

class GFileSystemTest : public TempFolderTest
{
};

TEST_F(GFileSystemTest, RelativeAndEmptyPathsAreRefused)
{
    // An empty and a relative path are treated alike: the throwing calls raise 40068, and the
    // NoThrow forms return false.
    for (const GPathName& bad : {GPathName(), GPathName("relative/file.txt")})
    {
        EXPECT_EQ(ThrownMessageID([&] { GFileSystem::FileExists(bad); }), 40068);
        EXPECT_EQ(ThrownMessageID([&] { GFileSystem::CreateFolder(bad); }), 40068);
        EXPECT_EQ(ThrownMessageID([&] { GFileSystem::DeleteFile(bad); }), 40068);
        EXPECT_EQ(ThrownMessageID([&] { GFileSystem::CopyFile(bad, Path("x"), false, false); }), 40068);
        EXPECT_FALSE(GFileSystem::FileExistsNoThrow(bad));
        EXPECT_FALSE(GFileSystem::FolderExistsNoThrow(bad));
        EXPECT_FALSE(GFileSystem::DeleteFileNoThrow(bad));
    }
    // Looks in the working directory, where the system would resolve a relative path, for a folder
    // that CreateFolder might have left.
    EXPECT_FALSE(Exists("relative"));
}

TEST_F(GFileSystemTest, CreatingExistingItemsIsNoError)
{
    // The result tells whether the call made the item: true the first time, false once it exists.
    // The folders above it are made on the way, as nothing here creates "f" or "d" first.
    EXPECT_TRUE(GFileSystem::CreateFile(Path("f/new.txt")));
    EXPECT_FALSE(GFileSystem::CreateFile(Path("f/new.txt")));
    EXPECT_TRUE(GFileSystem::CreateFolder(Path("d/e")));
    EXPECT_FALSE(GFileSystem::CreateFolder(Path("d/e")));
    // An existing item of the wrong kind is an error: a folder stands where the file should go.
    EXPECT_EQ(ThrownMessageID([&] { GFileSystem::CreateFile(Path("d/e")); }), 40015);
    EXPECT_TRUE(GFileSystem::FileExists(Path("f/new.txt")));
    EXPECT_TRUE(GFileSystem::FolderExists(Path("d/e")));

    GPathName typed = Path("typed/report.txt");
    // The path is changed in place: type 1 replaces the ending, and the file is created under the
    // new name.
    EXPECT_TRUE(GFileSystem::CreateFile(typed, GFileType::FindByID(1), true));
    EXPECT_TRUE(typed == Path("typed/report.pdf"));
    EXPECT_TRUE(Exists(Native("typed/report.pdf")));
}

TEST_F(GFileSystemTest, UniqueFileNamesFollowTheTemplate)
{
    GPathName first;
    // A name without a run of X gets five digits in front of its ending, as in "report00042.pdf".
    GFileSystem::CreateUniqueFile(Path("out/report.pdf"), first, nullptr, false);
    const std::string name = NameOf(first);
    // 6 + 5 + 4 = 15 characters. Asserted, because the fixed positions below depend on it.
    ASSERT_EQ(name.size(), std::string("reportNNNNN.pdf").size()) << name;
    EXPECT_EQ(name.substr(0, 6), "report");
    EXPECT_TRUE(IsDigits(name.substr(6, 5))) << name;
    EXPECT_EQ(name.substr(11), ".pdf");
    EXPECT_TRUE(Exists(first.GetNativeBytes()));

    // The next call takes the next number (wrapping at 99999).
    GPathName second;
    GFileSystem::CreateUniqueFile(Path("out/report.pdf"), second, nullptr, false);
    const int n1 = std::stoi(name.substr(6, 5));
    const int n2 = std::stoi(NameOf(second).substr(6, 5));
    // Holds for the wrap as well: after 99999 comes (99999 + 1) % 100000 = 0, written as 00000.
    EXPECT_EQ(n2, (n1 + 1) % 100000);

    GPathName underscored;
    // Here the X run gives the place and the number of digits: two after the underscore, and none
    // are added before the ending.
    GFileSystem::CreateUniqueFile(Path("out/report_XX.pdf"), underscored, nullptr, false);
    const std::string u = NameOf(underscored);
    ASSERT_EQ(u.size(), std::string("report_NN.pdf").size()) << u;
    EXPECT_EQ(u.substr(0, 7), "report_");
    EXPECT_TRUE(IsDigits(u.substr(7, 2))) << u;

    GPathName xpattern;
    // The run may also stand in the middle, and the letters after it are kept.
    GFileSystem::CreateUniqueFile(Path("out/tmpXXXabc.txt"), xpattern, nullptr, false);
    const std::string x = NameOf(xpattern);
    EXPECT_EQ(x.substr(0, 3), "tmp");
    EXPECT_TRUE(IsDigits(x.substr(3, 3))) << x;
    EXPECT_EQ(x.substr(6), "abc.txt");
}

TEST_F(GFileSystemTest, UniqueFolderNames)
{
    GPathName folder;
    GFileSystem::CreateUniqueFolder(Path("work/session"), folder);
    const std::string name = NameOf(folder);
    // "session" has 7 characters and the number 5, which makes 12; the digits start at index 7.
    ASSERT_EQ(name.size(), 12u) << name;
    EXPECT_TRUE(IsDigits(name.substr(7))) << name;
    EXPECT_TRUE(GFileSystem::FolderExists(folder));
}

TEST_F(GFileSystemTest, UniqueNamesRunOut)
{
    // One X allows ten names, a0.txt to a9.txt, and the loop takes them all.
    for (int i = 0; i < 10; ++i)
        WriteBytes(Native("full/a" + std::to_string(i) + ".txt"), "");
    // Starts filled so that the last check can see the failed call empty it.
    GPathName out = Path("placeholder");
    EXPECT_EQ(
        ThrownMessageID([&] { GFileSystem::CreateUniqueFile(Path("full/aX.txt"), out, nullptr, false); }),
        40063);
    EXPECT_TRUE(out.IsEmpty());
}

TEST_F(GFileSystemTest, DeleteFolderContentsKeepsWhatItMayNotDelete)
{
    WriteBytes(Native("tree/a.txt"), "a");
    WriteBytes(Native("tree/b.txt"), "b");
    WriteBytes(Native("tree/.hidden"), "h");
    WriteBytes(Native("tree/.DS_Store"), "d");
    WriteBytes(Native("tree/sub/c.txt"), "c");
    // Mask 1 selects visible files and 0 enters no folder. The result is false because ".hidden"
    // and "sub" stay behind, while ".DS_Store" goes although its name starts with a dot.
    EXPECT_FALSE(GFileSystem::DeleteFolderContents(Path("tree"), 1, 0));
    EXPECT_FALSE(Exists(Native("tree/a.txt")));
    EXPECT_FALSE(Exists(Native("tree/b.txt")));
    EXPECT_FALSE(Exists(Native("tree/.DS_Store")));
    EXPECT_TRUE(Exists(Native("tree/.hidden")));
    EXPECT_TRUE(Exists(Native("tree/sub/c.txt")));
}

TEST_F(GFileSystemTest, DeleteFolderSelectiveTakesAWholeTreeButNotLinkTargets)
{
    WriteBytes(Native("keep/target.txt"), "t");
    WriteBytes(Native("tree/a.txt"), "a");
    WriteBytes(Native("tree/.hidden/x"), "x");
    WriteBytes(Native("tree/sub/deeper/y"), "y");
    ASSERT_EQ(::symlink(Native("keep").c_str(), Native("tree/link").c_str()), 0);
    // 10 is 2 + 8: plain and hidden folders are entered, linked ones are not. The link is removed
    // as an item of the tree, and the folder it points to keeps its file.
    EXPECT_TRUE(GFileSystem::DeleteFolderSelective(Path("tree"), -1, 10));
    EXPECT_FALSE(Exists(Native("tree")));
    EXPECT_TRUE(Exists(Native("keep/target.txt")));
    // The tree is gone by now, and a missing folder gives false rather than an exception.
    EXPECT_FALSE(GFileSystem::DeleteFolderSelective(Path("tree"), -1, 10));
}

TEST_F(GFileSystemTest, CopyFolderRefusesAnExistingFolderWithoutOverwrite)
{
    WriteBytes(Native("src/one.txt"), "1");
    WriteBytes(Native("src/inner/two.txt"), "2");
    GPathName copied;
    // The folder is copied into the target under its own name, so "src" into "dst" makes
    // "dst/src". That is the folder the second call finds and refuses.
    GFileSystem::CopyFolder(Path("src"), Path("dst"), copied, false);
    EXPECT_TRUE(copied == Path("dst/src"));
    EXPECT_EQ(ReadFile(Native("dst/src/one.txt")), "1");
    EXPECT_EQ(ReadFile(Native("dst/src/inner/two.txt")), "2");
    EXPECT_EQ(ThrownMessageID([&] { GFileSystem::CopyFolder(Path("src"), Path("dst"), copied, false); }),
              40065);
}

TEST_F(GFileSystemTest, CopyFolderContentsKeepsExistingFiles)
{
    WriteBytes(Native("src/one.txt"), "new");
    WriteBytes(Native("src/inner/two.txt"), "new2");
    WriteBytes(Native("dst/one.txt"), "old");
    // Merges into "dst" itself, without a "src" level. A file that exists is kept and is no error,
    // and the missing ones are still added.
    GFileSystem::CopyFolderContents(Path("src"), Path("dst"), false);
    EXPECT_EQ(ReadFile(Native("dst/one.txt")), "old");
    EXPECT_EQ(ReadFile(Native("dst/inner/two.txt")), "new2");
}

// A tree with links to itself, to its parent, in a loop and to nothing.
void MakeCyclicTree(const std::string& root)
{
    WriteBytes(root + "/a.txt", "a");
    WriteBytes(root + "/sub/b.txt", "b");
    // The link texts are relative, so the system resolves them from the folder that holds the
    // link: "." is the tree's root here, and ".." in sub is the root again.
    ASSERT_EQ(::symlink(".", (root + "/self").c_str()), 0);
    ASSERT_EQ(::symlink("..", (root + "/sub/up").c_str()), 0);
    ASSERT_EQ(::symlink("l2", (root + "/l1").c_str()), 0);
    ASSERT_EQ(::symlink("l1", (root + "/l2").c_str()), 0);
    ASSERT_EQ(::symlink("nothing-here", (root + "/gone").c_str()), 0);
}

// The text of the link itself; empty when the item is no link.
std::string LinkText(const std::string& path)
{
    char text[256];
    const ssize_t length = ::readlink(path.c_str(), text, sizeof text);
    // readlink writes no terminating zero, so the text is built from the returned length. A length
    // of -1, as for an item that is no link, gives the empty string.
    return length < 0 ? std::string() : std::string(text, static_cast<size_t>(length));
}

TEST_F(GFileSystemTest, FolderCopiesTakeLinksAsLinksAndEndOnCycles)
{
    MakeCyclicTree(Native("src"));
    GPathName copied;
    GFileSystem::CopyFolder(Path("src"), Path("dst"), copied, false);
    GFileSystem::CopyFolderContents(Path("src"), Path("merged"), false);
    // The same checks serve both copies: CopyFolder adds the "src" level, CopyFolderContents does
    // not.
    for (const std::string copy : {"dst/src", "merged"})
    {
        SCOPED_TRACE(copy);
        EXPECT_EQ(ReadFile(Native(copy + "/a.txt")), "a");
        EXPECT_EQ(ReadFile(Native(copy + "/sub/b.txt")), "b");
        // The text is copied unchanged, so a relative link leads into the copy and not back to the
        // source.
        EXPECT_EQ(LinkText(Native(copy + "/self")), ".");
        EXPECT_EQ(LinkText(Native(copy + "/sub/up")), "..");
        EXPECT_EQ(LinkText(Native(copy + "/l1")), "l2");
        EXPECT_EQ(LinkText(Native(copy + "/gone")), "nothing-here");
    }
    // Merging again keeps what is there, links too.
    EXPECT_NO_THROW(GFileSystem::CopyFolderContents(Path("src"), Path("merged"), false));
    EXPECT_EQ(LinkText(Native("merged/self")), ".");

    // The recursive copies of dates and permissions pass the links over.
    ASSERT_EQ(::chmod(Native("src/sub/b.txt").c_str(), 0640), 0);
    GFileSystem::CopyPermissionsRecursive(Path("src"), Path("merged"));
    GFileSystem::CopyDatesRecursive(Path("src"), Path("merged"));
    // Only the source file was given 0640, and that after the merge, so the mode must come from
    // CopyPermissionsRecursive.
    EXPECT_EQ(ModeOf(Native("merged/sub/b.txt")), 0640u);
}

TEST_F(GFileSystemTest, AFailedFolderCopyRemovesWhatItMade)
{
    // A FIFO cannot be copied, and sits below items that are copied first.
    WriteBytes(Native("src/one.txt"), "1");
    WriteBytes(Native("src/sub/two.txt"), "2");
    ASSERT_EQ(::mkfifo(Native("src/sub/pipe").c_str(), 0600), 0);
    WriteBytes(Native("dst/keep.txt"), "old");

    GPathName copied;
    EXPECT_THROW(GFileSystem::CopyFolder(Path("src"), Path("dst"), copied, false), GException);
    // "dst/src" was made by this call, so it is removed as a whole, with the files copied before
    // the failure.
    EXPECT_FALSE(Exists(Native("dst/src")));
    EXPECT_THROW(GFileSystem::CopyFolderContents(Path("src"), Path("dst"), false), GException);
    // In a merge only the items this call made are taken back. "keep.txt" was there before, and so
    // was "dst", and both stay.
    EXPECT_FALSE(Exists(Native("dst/one.txt")));
    EXPECT_FALSE(Exists(Native("dst/sub")));
    EXPECT_EQ(ReadFile(Native("dst/keep.txt")), "old");
    EXPECT_THROW(GFileSystem::CopyFolderContents(Path("src"), Path("fresh"), false), GException);
    // This target did not exist before the call, so the folder itself is removed too.
    EXPECT_FALSE(Exists(Native("fresh")));
}

TEST_F(GFileSystemTest, SelectiveDeletionEndsOnLinkCycles)
{
    using Kind = GFileSystemIterator::ItemKind;
    const int folders = GFileSystem::kDescendIntoFolders | GFileSystem::kDescendIntoHiddenFolders;
    // Runs once with links treated as plain items and once with linked folders entered, where the
    // cycles could lead the walk back into the tree.
    for (const int options : {folders, folders | GFileSystem::kDescendIntoFolderAliases})
    {
        SCOPED_TRACE(options);
        MakeCyclicTree(Native("tree"));
        WriteBytes(Native("keep/target.txt"), "t");
        // The linked folder lies outside the tree, so its fate shows whether the link was
        // followed.
        ASSERT_EQ(::symlink(Native("keep").c_str(), Native("tree/sub/outside").c_str()), 0);
        EXPECT_TRUE(GFileSystem::DeleteFolderContents(Path("tree"), Kind::kAllItems, options));
        // DeleteFolderContents empties the folder and keeps it, which lets the same tree be built
        // in it again below. DeleteFolderSelective then removes the folder as well.
        EXPECT_TRUE(Exists(Native("tree")));
        EXPECT_FALSE(Exists(Native("tree/sub")));
        EXPECT_FALSE(Exists(Native("tree/self")));
        EXPECT_FALSE(Exists(Native("tree/l1")));
        EXPECT_FALSE(Exists(Native("tree/gone")));
        // Only descending into linked folders deletes their targets.
        const bool descends = (options & GFileSystem::kDescendIntoFolderAliases) != 0;
        // Entering the linked folder deletes both its contents and the folder itself.
        EXPECT_EQ(Exists(Native("keep")), !descends);

        MakeCyclicTree(Native("tree"));
        EXPECT_TRUE(GFileSystem::DeleteFolderSelective(Path("tree"), Kind::kAllItems, options));
        EXPECT_FALSE(Exists(Native("tree")));
        ::unlink(Native("keep/target.txt").c_str());
        ::rmdir(Native("keep").c_str());
    }
}

TEST_F(GFileSystemTest, FileKindOfAPath)
{
    // The type is found from the ending alone, in either case; no such file is created here.
    EXPECT_EQ(GFileSystem::GetFileType(Path("a/b.PDF"))->GetID(), 1);
    EXPECT_EQ(GFileSystem::GetFileType(Path("a/b.vsc"))->GetID(), 45);

    WriteBytes(Native("doc.txt"), "x");
    GPathName path = Path("doc.txt");
    // Renames the file on disk and changes the caller's path with it, from "doc.txt" to "doc.pdf".
    GFileSystem::SetFileType(path, GFileType::FindByID(1), true);
    EXPECT_TRUE(path == Path("doc.pdf"));
    EXPECT_TRUE(Exists(Native("doc.pdf")));
    EXPECT_FALSE(Exists(Native("doc.txt")));
    GPathName folder = RootPath();
    EXPECT_EQ(ThrownMessageID([&] { GFileSystem::SetFileType(folder, GFileType::FindByID(1), false); }),
              40032);
}

// ---- Special folders ----

TEST_F(GFileSystemTest, SpecialFoldersAreResolvedAndCached)
{
    // Looked up before 11 is replaced, so that its path is already cached from the standard
    // resources folder.
    const GPathName lng = GFileSystem::GetSpecialFolder(22);
    const GPathName resources = GFileSystem::GetResourcesFolder();
    EXPECT_TRUE(lng == GPathName(resources, GPathName("Lng")));
    EXPECT_TRUE(GFileSystem::GetSpecialFolder(11) == resources);

    // A new value for 11 does not change the folders already cached from it.
    GFileSystem::SetSpecialFolder(11, Path("custom"));
    EXPECT_TRUE(GFileSystem::GetSpecialFolder(11) == Path("custom"));
    EXPECT_TRUE(GFileSystem::GetSpecialFolder(22) == lng);
    // 23 is asked for only after the change, so it is built from the new value of 11, while 22
    // keeps its cached path.
    EXPECT_TRUE(GFileSystem::GetSpecialFolder(23) == Path("custom/ICC"));
    // Removing the entry does not leave 11 empty: the next lookup works out the standard folder
    // again.
    GFileSystem::RemoveSpecialFolder(11);
    EXPECT_TRUE(GFileSystem::GetSpecialFolder(11) == resources);

    EXPECT_TRUE(GFileSystem::GetSpecialFolder(-1) == GPathName("/System"));
    EXPECT_TRUE(GFileSystem::GetSpecialFolder(-7) == GPathName("/System"));
    // Numbers without a folder give an empty path and no exception, so a caller has to check for
    // it.
    EXPECT_TRUE(GFileSystem::GetSpecialFolder(12).IsEmpty());
    EXPECT_TRUE(GFileSystem::GetSpecialFolder(999).IsEmpty());
}

TEST_F(GFileSystemTest, PreferenceFoldersFollowTheLinuxLayout)
{
    EnvironmentScope config("XDG_CONFIG_HOME", Native("config"));
    // A path cached earlier would be returned without a look at the new variable.
    GFileSystem::ClearSpecialFolders();
    EXPECT_TRUE(GFileSystem::GetSpecialFolder(35) == Path("config/Velmora Prefs Folder"));
    // This folder does not depend on the variable, unlike 35.
    EXPECT_TRUE(GFileSystem::GetSpecialFolder(33) == GPathName("/var/lib/Velmora Prefs Folder"));
    // Drops the path below the temporary root, which must not reach later lookups.
    GFileSystem::ClearSpecialFolders();
}

TEST_F(GFileSystemTest, RegisteredFoldersAreClearedWithTheCache)
{
    // 36 has no standard folder, so it stays empty until a path is registered, and clearing the
    // cache loses that path for good.
    EXPECT_TRUE(GFileSystem::GetSpecialFolder(36).IsEmpty());
    GFileSystem::SetSpecialFolder(36, Path("settings"));
    EXPECT_TRUE(GFileSystem::GetSpecialFolder(36) == Path("settings"));
    GFileSystem::ClearSpecialFolders();
    EXPECT_TRUE(GFileSystem::GetSpecialFolder(36).IsEmpty());

    // Stopping the foundation clears the cache too.
    GFileSystem::SetSpecialFolder(36, Path("settings"));
    GBasicFramework::Terminate();
    // Starts the foundation again, which the lookup below and the rest of the run need.
    GBasicFramework::Initialize();
    EXPECT_TRUE(GFileSystem::GetSpecialFolder(36).IsEmpty());
}

TEST_F(GFileSystemTest, TemporaryFolderIsPrivate)
{
    // The folder that the variable names is made with access for its owner only.
    ASSERT_EQ(::mkdir(Native("run").c_str(), 0700), 0);
    EnvironmentScope runtime("XDG_RUNTIME_DIR", Native("run"));
    // Forgets a temporary folder found earlier, so that the next lookup reads the variable.
    GFileSystem::RemoveSpecialFolder(-2);
    EXPECT_TRUE(GFileSystem::GetSpecialFolder(-2) == Path("run"));
    EXPECT_TRUE(GFileSystem::GetDebugFolder() == Path("run/VelmoraDebug"));
    // Cached: a changed environment is not seen until the entry goes.
    ::setenv("XDG_RUNTIME_DIR", Native("other").c_str(), 1);
    EXPECT_TRUE(GFileSystem::GetSpecialFolder(-2) == Path("run"));
    GFileSystem::RemoveSpecialFolder(-2);

    // A link is refused, and a failed rule caches nothing.
    ASSERT_EQ(::symlink(Native("run").c_str(), Native("runlink").c_str()), 0);
    ::setenv("XDG_RUNTIME_DIR", Native("runlink").c_str(), 1);
    EXPECT_EQ(ThrownMessageID([] { GFileSystem::GetSpecialFolder(-2); }), 40064);
    // The repeat is deliberate: had the first failure left an empty entry in the cache, this call
    // would return it instead of throwing.
    EXPECT_EQ(ThrownMessageID([] { GFileSystem::GetSpecialFolder(-2); }), 40064);

    ::unsetenv("XDG_RUNTIME_DIR");
    const GPathName fallback = GFileSystem::GetTemporaryFolder();
    // Without the variable the folder is named after the effective user, for example
    // "/tmp/velmora-1000" for user 1000.
    const std::string expected = "/tmp/velmora-" + std::to_string(::geteuid());
    EXPECT_EQ(fallback.GetNativeBytes(), expected);
    struct stat info;
    // lstat does not follow links, so the checks below see the item itself, and a link to a folder
    // would not pass as a folder.
    ASSERT_EQ(::lstat(expected.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_uid, ::geteuid());
    // 077 covers the rights of group and others: 0700 gives 0, while 0750 would give 050.
    EXPECT_EQ(info.st_mode & 077, 0u);
    // The entry holds the fallback found without the variable and would otherwise outlive this
    // test.
    GFileSystem::RemoveSpecialFolder(-2);
}

} // namespace
