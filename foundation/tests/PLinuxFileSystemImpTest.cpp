/*
 * Runs file system operations in scratch folders and checks the outcome on disk with native calls,
 * so a fault in the tested class cannot hide itself. Errors are compared by message number, and
 * where the cause or the path matters, by exception type and context text as well. After a refused
 * or failed operation the tests also look at what is left, since sources, destinations and
 * existing folders must survive it. Tests that need a second volume or user attributes skip
 * themselves where these are missing.
 */
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "foundation/core/GTable.h"
#include "foundation/errors/GSimpleException.h"
#include "foundation/files/GFileSystem.h"
#include "foundation/files/GPathName.h"
#include "foundation/platform/linux/PLinuxFileSystemImp.h"
#include "foundation/platform/unix/PUNIXSystemException.h"
#include "support/ExceptionTestSupport.h"
#include "support/PathTestSupport.h"
#include "support/ScratchFolder.h"
#include "support/NativeFiles.h"

using FS = PLinuxFileSystemImp;
using pathtest::P;
using pathtest::Text;

namespace
{

// The umask belongs to the whole process, so it has to be put back even when a test returns early
// from a failed assertion.
class UmaskScope
{
public:
    // umask returns the previous mask, so one call both sets and saves.
    explicit UmaskScope(mode_t mask) : mOld(::umask(mask)) {}
    ~UmaskScope() { ::umask(mOld); }

private:
    mode_t mOld;
};

} // namespace

TEST(PLinuxFileSystemImp, ErrnoTableMapsToStatusMessages)
{
    // Several errors may share a message: EACCES and EPERM both give 40064.
    const struct
    {
        int error;
        int messageID;
    } cases[] = {
        {ENOENT, 40010}, {EEXIST, 40015},       {EACCES, 40064}, {EPERM, 40064},
        {ENOSPC, 40001}, {ENOTDIR, 40025},      {EISDIR, 40032}, {ENOTEMPTY, 40014},
        {EXDEV, 40033},  {ENAMETOOLONG, 40046}, {EROFS, 40013},
    };
    for (const auto& c : cases)
    {
        // The separate handler for PUNIXSystemException tells a number that missed the table from
        // one that was mapped to the wrong message.
        try
        {
            FS::ThrowErrno(c.error);
            ADD_FAILURE() << "nothing thrown for " << c.error;
        }
        catch (const PUNIXSystemException&)
        {
            ADD_FAILURE() << "unmapped " << c.error;
        }
        catch (const GSimpleException& e)
        {
            EXPECT_EQ(e.GetMessageID(), c.messageID) << std::strerror(c.error);
        }
    }
    // Anything else carries the system's own text.
    try
    {
        // EIO stands for the numbers outside the table. They share message 40074 and keep the
        // errno value and its text, so the cause is not lost.
        FS::ThrowErrno(EIO);
        ADD_FAILURE() << "nothing thrown";
    }
    catch (const PUNIXSystemException& e)
    {
        EXPECT_EQ(e.GetMessageID(), 40074);
        EXPECT_EQ(e.GetErrorNumber(), EIO);
        EXPECT_EQ(e.GetText(), std::strerror(EIO));
    }
}

TEST(PLinuxFileSystemImp, StatusErrors)
{
    // Zero means success and must not throw.
    EXPECT_NO_THROW(FS::ThrowStatusError(0));
    const struct
    {
        int16_t status;
        int messageID;
    } cases[] = {{-33, 40000}, {-43, 40010}, {-48, 40015}, {-1302, 40032}, {-1424, 40051}, {-5000, 40064}};
    for (const auto& c : cases)
        EXPECT_EQ(ThrownMessageID([&] { FS::ThrowStatusError(c.status); }), c.messageID) << c.status;
    // A status without an entry of its own gives the general message 2450.
    EXPECT_EQ(ThrownMessageID([] { FS::ThrowStatusError(-1); }), 2450);
}

TEST(PLinuxFileSystemImp, CreatedItemsAreOwnerOnlyAndExistingModesStay)
{
    ScratchFolder scratch;
    // With an empty umask, the modes found below are exactly those the class asks for. A usual
    // mask such as 022 would hide group or other write bits.
    UmaskScope umask(0);

    const GPathName file = P(scratch / "deep/er/file.txt");
    // True means that the file was made by this call. The missing parents "deep" and "er" are made
    // on the way.
    EXPECT_TRUE(FS::CreateFile(file));
    EXPECT_EQ(ModeOf(scratch / "deep/er/file.txt"), 0600);
    EXPECT_EQ(ModeOf(scratch / "deep"), 0700);
    EXPECT_EQ(ModeOf(scratch / "deep/er"), 0700);
    EXPECT_TRUE(FS::FileExists(file));
    EXPECT_FALSE(FS::FolderExists(file));

    // Existing items keep their modes: neither widened nor reset.
    ASSERT_EQ(::chmod((scratch / "deep/er/file.txt").c_str(), 0640), 0);
    // An existing file of the right kind is no error; the result only says that nothing was
    // created.
    EXPECT_FALSE(FS::CreateFile(file));
    EXPECT_EQ(ModeOf(scratch / "deep/er/file.txt"), 0640);
    ASSERT_EQ(::chmod((scratch / "deep").c_str(), 0750), 0);
    EXPECT_FALSE(FS::CreateFolder(P(scratch / "deep")));
    EXPECT_EQ(ModeOf(scratch / "deep"), 0750);

    EXPECT_TRUE(FS::CreateFolder(P(scratch / "a/b/c")));
    EXPECT_EQ(ModeOf(scratch / "a"), 0700);
    EXPECT_EQ(ModeOf(scratch / "a/b/c"), 0700);
    // The root has no parent to create and exists already, so it must give false and not fail.
    EXPECT_FALSE(FS::CreateFolder(GPathName("/")));

    // An existing item of the wrong kind is an error, unlike one of the right kind, because the
    // caller would not get what was asked for.
    EXPECT_EQ(ThrownMessageID([&] { FS::CreateFile(P(scratch / "a/b")); }), 40015);
    EXPECT_EQ(ThrownMessageID([&] { FS::CreateFolder(file); }), 40015);
}

TEST(PLinuxFileSystemImp, DecomposedAndNonUTF8NamesStayReachable)
{
    ScratchFolder scratch;
    // The first name mixes a decomposed and a composed accent, the second is not valid UTF-8, and
    // the last two differ only in case. Any normalising, converting or case folding would change a
    // name or make two of them meet.
    const std::string names[] = {"e\xCC\x81t\xC3\xA9", "caf\xE9", "Case", "case"};
    // Each file holds its own name, so reading it shows whether a listed path leads to the right
    // file.
    for (const std::string& name : names)
        WriteFile(scratch / name, name);

    GTable<PLinuxListingEntry> entries;
    ASSERT_TRUE(FS::ListFolder(P(scratch.Path()), entries));
    ASSERT_EQ(entries.GetCount(), 4);
    // Each name comes back byte for byte, once, and leads to its own file.
    std::set<std::string> listed;
    for (int i = 0; i < entries.GetCount(); ++i)
    {
        const std::string native = entries[i].mPath.GetNativeBytes();
        // Cuts off the folder's path and the slash after it.
        const std::string name = native.substr(scratch.Path().size() + 1);
        EXPECT_TRUE(FS::FileExists(entries[i].mPath)) << native;
        EXPECT_EQ(ReadFile(native), name);
        listed.insert(name);
    }
    // Together with the count of four, equal sets show that no name is missing, changed or listed
    // twice.
    EXPECT_EQ(listed, std::set<std::string>(std::begin(names), std::end(names)));
    // The composed form of the first name is a different, missing file.
    EXPECT_FALSE(FS::FileExists(P(scratch / "\xC3\xA9t\xC3\xA9")));
    EXPECT_TRUE(FS::FileExists(P(scratch / "e\xCC\x81t\xC3\xA9")));
}

TEST(PLinuxFileSystemImp, ListFolderFlags)
{
    ScratchFolder scratch;
    WriteFile(scratch / "file", "x");
    WriteFile(scratch / ".hidden", "x");
    ASSERT_EQ(::mkdir((scratch / "folder").c_str(), 0700), 0);
    ASSERT_EQ(::symlink("folder", (scratch / "link").c_str()), 0);

    GTable<PLinuxListingEntry> entries;
    ASSERT_TRUE(FS::ListFolder(P(scratch.Path()), entries));
    ASSERT_EQ(entries.GetCount(), 4);
    for (int i = 0; i < entries.GetCount(); ++i)
    {
        const std::string name = Text(entries[i].mPath.GetName());
        // The link points to a folder but is listed as an alias only. Code that walks a listing by
        // mIsFolder therefore does not descend through links.
        EXPECT_EQ(entries[i].mIsFolder, name == "folder") << name;
        EXPECT_EQ(entries[i].mIsAlias, name == "link") << name;
        EXPECT_EQ(entries[i].mIsHidden, name == ".hidden") << name;
    }

    GTable<PLinuxListingEntry> untouched;
    // The single entry shows that a failed listing leaves the caller's table as it was, without
    // clearing it.
    untouched.Append(PLinuxListingEntry());
    EXPECT_FALSE(FS::ListFolder(P(scratch / "missing"), untouched));
    EXPECT_EQ(untouched.GetCount(), 1);
}

TEST(PLinuxFileSystemImp, LinksResolveComponentByComponent)
{
    ScratchFolder scratch;
    ASSERT_EQ(::mkdir((scratch / "real").c_str(), 0700), 0);
    WriteFile(scratch / "real/file", "data");
    ASSERT_EQ(::symlink((scratch / "real").c_str(), (scratch / "abs").c_str()), 0);
    ASSERT_EQ(::symlink("real", (scratch / "rel").c_str()), 0);
    // A relative target starts from the folder that holds the link, here "real", so ".." leads
    // back to the scratch folder.
    ASSERT_EQ(::symlink("../real/file", (scratch / "real/up").c_str()), 0);
    ASSERT_EQ(::symlink("gone", (scratch / "dangling").c_str()), 0);

    GPathName resolved;
    bool aliasMet = false;
    // The link is in the middle of the path. The rest, "file", has to be appended to the link's
    // target.
    EXPECT_EQ(FS::ResolvePathStatus(P(scratch / "abs/file"), resolved, aliasMet), 0);
    EXPECT_TRUE(aliasMet);
    EXPECT_EQ(resolved.GetNativeBytes(), scratch / "real/file");
    // Two links are followed one after the other: "rel" gives "real", then "up" gives
    // "../real/file", and the ".." is folded away in the result.
    EXPECT_EQ(FS::ResolvePath(P(scratch / "rel/up")).GetNativeBytes(), scratch / "real/file");
    EXPECT_EQ(FS::ResolvePath(P(scratch / "real/file")).GetNativeBytes(), scratch / "real/file");

    // True needs both a link on the way and an existing target. A plain path and a dangling link
    // therefore both give false.
    EXPECT_TRUE(FS::ResolveAlias(P(scratch / "rel/file"), resolved));
    EXPECT_FALSE(FS::ResolveAlias(P(scratch / "real/file"), resolved));
    EXPECT_FALSE(FS::ResolveAlias(P(scratch / "dangling"), resolved));

    EXPECT_TRUE(FS::FolderExists(P(scratch / "rel")));
    EXPECT_TRUE(FS::FileExists(P(scratch / "rel/up")));
    EXPECT_TRUE(FS::IsAlias(P(scratch / "rel")));
    EXPECT_FALSE(FS::IsAlias(P(scratch / "real")));
    EXPECT_FALSE(FS::IsAlias(P(scratch / "nothing")));

    // A link whose target is gone is an existing file, not a folder.
    EXPECT_TRUE(FS::FileExists(P(scratch / "dangling")));
    EXPECT_FALSE(FS::FolderExists(P(scratch / "dangling")));
    // Nothing there at all.
    EXPECT_FALSE(FS::FileExists(P(scratch / "nothing")));
    EXPECT_FALSE(FS::FolderExists(P(scratch / "nothing")));
    // ResolvePath throws for a missing item, while the existence checks above simply answer false.
    EXPECT_EQ(ThrownMessageID([&] { FS::ResolvePath(P(scratch / "nothing")); }), 40064);

    // GetLinkTarget makes the target absolute, even when nothing exists there, and returns a path
    // that is not a link unchanged.
    EXPECT_EQ(FS::GetLinkTarget(P(scratch / "rel")).GetNativeBytes(), scratch / "real");
    EXPECT_EQ(FS::GetLinkTarget(P(scratch / "dangling")).GetNativeBytes(), scratch / "gone");
    EXPECT_EQ(FS::GetLinkTarget(P(scratch / "real/file")).GetNativeBytes(), scratch / "real/file");
    GPathName text;
    FS::ReadSymbolicLink(P(scratch / "real/up"), text);
    // ReadSymbolicLink gives the stored text as it is, with no resolving.
    EXPECT_EQ(Text(text), "../real/file");
    FS::ReadSymbolicLink(P(scratch / "real/file"), text);
    // The text still held the previous target, so an item that is not a link must clear it.
    EXPECT_TRUE(text.IsEmpty());
}

TEST(PLinuxFileSystemImp, LinkLoopsStopWithAnError)
{
    ScratchFolder scratch;
    ASSERT_EQ(::symlink("b", (scratch / "a").c_str()), 0);
    ASSERT_EQ(::symlink("a", (scratch / "b").c_str()), 0);
    ASSERT_EQ(::symlink("self", (scratch / "self").c_str()), 0);

    // The names cover a loop of two links, a link to itself, and a loop met before the last
    // component.
    for (const char* name : {"a", "self", "a/below"})
    {
        const GPathName path = P(scratch / name);
        GPathName resolved;
        bool aliasMet = false;
        // The status form reports a loop as -43, the same status that maps to "not found" in
        // StatusErrors. ResolvePath below keeps the difference by throwing ELOOP.
        EXPECT_EQ(FS::ResolvePathStatus(path, resolved, aliasMet), -43) << name;
        // The flag is set even though resolving fails, so a caller can tell that a link was
        // involved.
        EXPECT_TRUE(aliasMet);
        EXPECT_FALSE(FS::FolderExists(path)) << name;
        try
        {
            FS::ResolvePath(path);
            ADD_FAILURE() << "no error for " << name;
        }
        catch (const PUNIXSystemException& e)
        {
            EXPECT_EQ(e.GetErrorNumber(), ELOOP);
        }
    }
    // The looping link itself is an item that can be removed.
    EXPECT_TRUE(FS::FileExists(P(scratch / "self")));
    // Deleting acts on the link without following it, so the loop does not get in the way.
    EXPECT_TRUE(FS::DeleteFile(P(scratch / "self")));
    EXPECT_FALSE(Exists(scratch / "self"));
}

TEST(PLinuxFileSystemImp, ANameTooLongIsReportedAsTooLong)
{
    ScratchFolder scratch;
    // Usual Linux file systems allow 255 bytes for one name, so 300 is refused by the system
    // itself.
    const std::string longName(300, 'n');
    // Missing items keep their own message; a name too long is named as such.
    EXPECT_EQ(ThrownMessageID([&] { FS::ResolvePath(P(scratch / "nothing")); }), 40064);
    EXPECT_EQ(ThrownMessageID([&] { FS::ResolvePath(P(scratch / longName)); }), 40046);
    // The long name is not the last component here. The error must come through from the middle of
    // the path too.
    EXPECT_EQ(ThrownMessageID([&] { FS::ResolvePath(P(scratch / (longName + "/below"))); }), 40046);
    EXPECT_EQ(ThrownMessageID([&] { FS::CreateFolder(P(scratch / longName)); }), 40046);
    EXPECT_EQ(ThrownMessageID([&] { FS::CreateFile(P(scratch / longName)); }), 40046);
}

TEST(PLinuxFileSystemImp, AFolderCreationThatFailsPartWayLeavesNothing)
{
    ScratchFolder scratch;
    ASSERT_EQ(::mkdir((scratch / "kept").c_str(), 0700), 0);
    const std::string longName(300, 'n');
    // "a", "b" and "c" can be created and only the last name fails, so there are three new folders
    // to take back.
    EXPECT_EQ(ThrownMessageID([&] { FS::CreateFolder(P(scratch / ("kept/a/b/c/" + longName))); }), 40046);
    // Checking the topmost new folder is enough, since the others were inside it.
    EXPECT_FALSE(Exists(scratch / "kept/a"));
    // Folders that were there before stay.
    EXPECT_TRUE(Exists(scratch / "kept"));
    // Once the name fits, the whole chain is made.
    EXPECT_TRUE(FS::CreateFolder(P(scratch / "kept/a/b/c/short")));
    EXPECT_TRUE(Exists(scratch / "kept/a/b/c/short"));
}

TEST(PLinuxFileSystemImp, LinkChainsUpToFortyHops)
{
    ScratchFolder scratch;
    WriteFile(scratch / "target", "x");
    // link0 -> target, linkN -> link(N-1): following linkN takes N + 1 hops.
    ASSERT_EQ(::symlink("target", (scratch / "link0").c_str()), 0);
    // Builds link1 to link40, each pointing to the one before it.
    for (int i = 1; i <= 40; ++i)
        ASSERT_EQ(::symlink(("link" + std::to_string(i - 1)).c_str(),
                            (scratch / ("link" + std::to_string(i))).c_str()),
                  0);
    // link39 needs exactly 40 hops and still resolves. link40 needs 41 and is treated like a loop,
    // which is also the limit of the Linux kernel.
    EXPECT_EQ(FS::ResolvePath(P(scratch / "link39")).GetNativeBytes(), scratch / "target");
    GPathName resolved;
    bool aliasMet = false;
    EXPECT_EQ(FS::ResolvePathStatus(P(scratch / "link40"), resolved, aliasMet), -43);
    EXPECT_THROW(FS::ResolvePath(P(scratch / "link40")), PUNIXSystemException);
}

TEST(PLinuxFileSystemImp, DeletingFilesAndFolders)
{
    ScratchFolder scratch;
    WriteFile(scratch / "file", "x");
    ASSERT_EQ(::mkdir((scratch / "folder").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((scratch / "folder/sub").c_str(), 0700), 0);
    // A hidden file has to be deleted too, or removing its folder would fail because it is not
    // empty.
    WriteFile(scratch / "folder/sub/.hidden", "x");
    ASSERT_EQ(::mkdir((scratch / "kept").c_str(), 0700), 0);
    WriteFile(scratch / "kept/inside", "x");
    ASSERT_EQ(::symlink("kept", (scratch / "alias").c_str()), 0);

    // A missing item gives false, while an item of the wrong kind throws. Callers can delete
    // without checking for existence first.
    EXPECT_FALSE(FS::DeleteFile(P(scratch / "missing")));
    EXPECT_EQ(ThrownMessageID([&] { FS::DeleteFile(P(scratch / "folder")); }), 40032);
    // The two kinds of mismatch have different numbers: 40032 for a folder given as a file, 40044
    // for a file given as a folder.
    EXPECT_EQ(ThrownMessageID([&] { FS::DeleteFolder(P(scratch / "file")); }), 40044);
    EXPECT_FALSE(FS::DeleteFolder(P(scratch / "missing")));

    // An alias to a folder goes alone; its target stays.
    EXPECT_TRUE(FS::DeleteFolder(P(scratch / "alias")));
    EXPECT_FALSE(Exists(scratch / "alias"));
    // Following the alias while deleting would have emptied "kept", so the file inside is checked
    // and not just the folder.
    EXPECT_TRUE(Exists(scratch / "kept/inside"));

    EXPECT_TRUE(FS::DeleteFolder(P(scratch / "folder")));
    EXPECT_FALSE(Exists(scratch / "folder"));
    EXPECT_TRUE(FS::DeleteFile(P(scratch / "file")));
    EXPECT_FALSE(Exists(scratch / "file"));

    GPathName unlinked;
    WriteFile(scratch / "gone", "x");
    EXPECT_TRUE(FS::UnlinkFile(P(scratch / "gone"), unlinked));
    // The caller gets the path of the item that was removed.
    EXPECT_EQ(unlinked.GetNativeBytes(), scratch / "gone");
    EXPECT_FALSE(FS::UnlinkFile(P(scratch / "gone"), unlinked));
}

TEST(PLinuxFileSystemImp, LockedFileIsUnlockedForDeletion)
{
    ScratchFolder scratch;
    WriteFile(scratch / "locked", "x");
    const GPathName path = P(scratch / "locked");
    FS::SetLocked(path, true);
    // SetLocked raises no error where attributes are not kept, so reading the state back is the
    // way to find out.
    if (FS::GetLockState(path) != 2)
        GTEST_SKIP() << "the temporary folder's file system keeps no user attributes";
    // DeleteFile clears the lock by itself; the caller does not have to unlock first.
    EXPECT_TRUE(FS::DeleteFile(path));
    EXPECT_FALSE(Exists(scratch / "locked"));
}

TEST(PLinuxFileSystemImp, RenamingNeverReplaces)
{
    ScratchFolder scratch;
    WriteFile(scratch / "a.txt", "a");
    WriteFile(scratch / "b.txt", "b");
    ASSERT_EQ(::mkdir((scratch / "dir").c_str(), 0700), 0);

    // The path is passed in and updated, so it has to name the file's real place after both
    // success and failure.
    GPathName path = P(scratch / "a.txt");
    EXPECT_EQ(ThrownMessageID([&] { FS::RenameFile(path, GString("b.txt")); }), 40015);
    EXPECT_EQ(ReadFile(scratch / "b.txt"), "b");
    // A refused rename leaves the caller's path alone, since the file has not moved.
    EXPECT_EQ(path.GetNativeBytes(), scratch / "a.txt");

    FS::RenameFile(path, GString("c.txt"));
    // After success the same variable names the new place and can be used for the next call.
    EXPECT_EQ(path.GetNativeBytes(), scratch / "c.txt");
    EXPECT_EQ(ReadFile(scratch / "c.txt"), "a");

    GPathName folder = P(scratch / "dir");
    // RenameFile does not accept a folder and reports it as not found, the same number as for a
    // missing item.
    EXPECT_EQ(ThrownMessageID([&] { FS::RenameFile(folder, GString("x")); }), 40010);
    FS::RenameFolder(folder, GString("renamed"));
    EXPECT_TRUE(Exists(scratch / "renamed"));
    GPathName missing = P(scratch / "missing");
    EXPECT_EQ(ThrownMessageID([&] { FS::RenameFolder(missing, GString("x")); }), 40010);
}

TEST(PLinuxFileSystemImp, MovingFiles)
{
    ScratchFolder scratch;
    WriteFile(scratch / "source", "new");
    ASSERT_EQ(::mkdir((scratch / "to").c_str(), 0700), 0);
    WriteFile(scratch / "to/source", "old");

    // Receives the full path of the moved item: the target folder plus the item's own name.
    GPathName destination;
    // The last argument permits replacing. Without it an existing file of that name stops the
    // move, and both files keep their contents.
    EXPECT_EQ(
        ThrownMessageID([&] { FS::MoveFile(P(scratch / "source"), P(scratch / "to"), destination, false); }),
        40015);
    EXPECT_EQ(ReadFile(scratch / "source"), "new");
    EXPECT_EQ(ReadFile(scratch / "to/source"), "old");

    FS::MoveFile(P(scratch / "source"), P(scratch / "to"), destination, true);
    EXPECT_EQ(destination.GetNativeBytes(), scratch / "to/source");
    // The old contents are gone and the source no longer exists, so this was a replacement and not
    // a second copy.
    EXPECT_EQ(ReadFile(scratch / "to/source"), "new");
    EXPECT_FALSE(Exists(scratch / "source"));

    // A destination folder that does not exist is created.
    FS::MoveFile(P(scratch / "to/source"), P(scratch / "new/folder"), destination, false);
    EXPECT_EQ(ReadFile(scratch / "new/folder/source"), "new");
    // Folders made on the way are open to the owner only, as with CreateFolder.
    EXPECT_EQ(ModeOf(scratch / "new"), 0700);

    // A folder passed to MoveFile is refused with 40010, as in RenameFile.
    EXPECT_EQ(
        ThrownMessageID([&] { FS::MoveFile(P(scratch / "to"), P(scratch / "new"), destination, false); }),
        40010);
}

TEST(PLinuxFileSystemImp, MovingFolders)
{
    ScratchFolder scratch;
    ASSERT_EQ(::mkdir((scratch / "tree").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((scratch / "tree/sub").c_str(), 0700), 0);
    WriteFile(scratch / "tree/sub/f", "x");
    ASSERT_EQ(::mkdir((scratch / "place").c_str(), 0700), 0);

    GPathName destination;
    FS::MoveFolder(P(scratch / "tree"), P(scratch / "place"), destination, false);
    EXPECT_EQ(destination.GetNativeBytes(), scratch / "place/tree");
    // The nested file is read back to show that the tree moved as a whole.
    EXPECT_EQ(ReadFile(scratch / "place/tree/sub/f"), "x");

    // Into itself: refused, and nothing is lost.
    EXPECT_EQ(ThrownMessageID(
                  [&] {
                      FS::MoveFolder(P(scratch / "place/tree"), P(scratch / "place/tree/sub"), destination,
                                     false);
                  }),
              40068);
    EXPECT_EQ(ReadFile(scratch / "place/tree/sub/f"), "x");
    // The refusal has to come before anything is created inside the folder.
    EXPECT_FALSE(Exists(scratch / "place/tree/sub/tree"));

    WriteFile(scratch / "file", "x");
    // The reverse mismatch, a file passed to MoveFolder, gives the same number as a folder passed
    // to MoveFile.
    EXPECT_EQ(ThrownMessageID(
                  [&] { FS::MoveFolder(P(scratch / "file"), P(scratch / "place"), destination, false); }),
              40010);
}

TEST(PLinuxFileSystemImp, CopyingFiles)
{
    ScratchFolder scratch;
    // Keeps the group's bits of 0640 from being masked, so the mode of the copy can be compared
    // exactly.
    UmaskScope umask(0);
    WriteFile(scratch / "source", "content");
    ASSERT_EQ(::chmod((scratch / "source").c_str(), 0640), 0);
    // A time far in the past cannot be mistaken for the moment of copying. The two entries are the
    // access and the modification time.
    struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (scratch / "source").c_str(), old, 0), 0);

    // The first flag permits replacing and the second follows links. The missing folder "out" is
    // created.
    FS::CopyFile(P(scratch / "source"), P(scratch / "out/copy"), false, false);
    EXPECT_EQ(ReadFile(scratch / "out/copy"), "content");
    EXPECT_EQ(ModeOf(scratch / "out/copy"), 0640);
    struct stat status;
    ASSERT_EQ(::stat((scratch / "out/copy").c_str(), &status), 0);
    // The copy takes over the modification time as well as the mode.
    EXPECT_EQ(status.st_mtim.tv_sec, 1000000000);

    EXPECT_EQ(
        ThrownMessageID([&] { FS::CopyFile(P(scratch / "source"), P(scratch / "out/copy"), false, false); }),
        40015);
    WriteFile(scratch / "source", "changed");
    // Replacing an existing copy must bring in the new contents, not just succeed.
    FS::CopyFile(P(scratch / "source"), P(scratch / "out/copy"), true, false);
    EXPECT_EQ(ReadFile(scratch / "out/copy"), "changed");

    // A link is copied as a link unless links are followed.
    ASSERT_EQ(::symlink("source", (scratch / "link").c_str()), 0);
    FS::CopyFile(P(scratch / "link"), P(scratch / "linkcopy"), false, false);
    // readlink adds no terminating zero. The zero-filled array and the size reduced by one provide
    // it.
    char text[64] = {};
    // The result is the length of "source", six bytes: the link's text is copied as it stands and
    // not made absolute.
    ASSERT_EQ(::readlink((scratch / "linkcopy").c_str(), text, sizeof text - 1), 6);
    EXPECT_STREQ(text, "source");
    FS::CopyFile(P(scratch / "link"), P(scratch / "followed"), false, true);
    EXPECT_EQ(ReadFile(scratch / "followed"), "changed");
    // With links followed, the result is a file of its own, not another link to the source.
    EXPECT_FALSE(FS::IsAlias(P(scratch / "followed")));

    GPathName destination;
    ASSERT_EQ(::mkdir((scratch / "into").c_str(), 0700), 0);
    FS::CopyFileToFolder(P(scratch / "link"), P(scratch / "into"), destination, false, true);
    // The copy takes the link's name, although its contents come from the link's target.
    EXPECT_EQ(destination.GetNativeBytes(), scratch / "into/link");
    EXPECT_EQ(ReadFile(scratch / "into/link"), "changed");
    EXPECT_FALSE(FS::IsAlias(destination));
}

TEST(PLinuxFileSystemImp, CopyingAFolderIntoItselfIsRefused)
{
    ScratchFolder scratch;
    ASSERT_EQ(::mkdir((scratch / "tree").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((scratch / "tree/sub").c_str(), 0700), 0);
    WriteFile(scratch / "tree/f", "x");
    // Leads into the tree under a path that does not begin with the tree's own path.
    ASSERT_EQ(::symlink("tree/sub", (scratch / "viaLink").c_str()), 0);

    GPathName destination;
    EXPECT_EQ(ThrownMessageID(
                  [&] {
                      FS::CopyFileToFolder(P(scratch / "tree"), P(scratch / "tree/sub"), destination, false,
                                           true);
                  }),
              40068);
    // Comparing path texts would miss this case, so the destination has to be resolved before the
    // check.
    EXPECT_EQ(
        ThrownMessageID(
            [&]
            { FS::CopyFileToFolder(P(scratch / "tree"), P(scratch / "viaLink"), destination, false, true); }),
        40068);
    // The refusal must come first. A copy that had begun could meet its own output while walking
    // the tree.
    EXPECT_FALSE(Exists(scratch / "tree/sub/tree"));

    // Beside itself is fine.
    ASSERT_EQ(::mkdir((scratch / "other").c_str(), 0700), 0);
    FS::CopyFileToFolder(P(scratch / "tree"), P(scratch / "other"), destination, false, true);
    EXPECT_EQ(ReadFile(scratch / "other/tree/f"), "x");
}

TEST(PLinuxFileSystemImp, AliasesAndSymbolicLinks)
{
    ScratchFolder scratch;
    WriteFile(scratch / "target", "x");
    // The link to create comes first and its target second.
    FS::CreateAlias(P(scratch / "alias"), P(scratch / "target"));
    EXPECT_TRUE(FS::IsAlias(P(scratch / "alias")));
    EXPECT_EQ(ReadFile(scratch / "alias"), "x");
    // An existing item is not replaced, not even by a link to the same target.
    EXPECT_EQ(ThrownMessageID([&] { FS::CreateAlias(P(scratch / "alias"), P(scratch / "target")); }), 40015);

    // A missing target still gives a link.
    FS::CreateAlias(P(scratch / "toMissing"), P(scratch / "missing"));
    EXPECT_TRUE(FS::IsAlias(P(scratch / "toMissing")));

    // The target is stored as given. The system looks it up from the link's own folder, which is
    // why the bare name works.
    FS::CreateSymbolicLink(P(scratch / "relative"), GPathName("target"));
    EXPECT_EQ(ReadFile(scratch / "relative"), "x");
    EXPECT_EQ(ThrownMessageID([&] { FS::CreateSymbolicLink(P(scratch / "relative"), GPathName("target")); }),
              40015);
}

TEST(PLinuxFileSystemImp, MoveToTrashFollowsTheFreedesktopLayout)
{
    ScratchFolder scratch;
    // A second folder serves as the user's data folder, so the test does not touch the real trash.
    ScratchFolder data;
    pathtest::EnvironmentScope environment("XDG_DATA_HOME", data.Path().c_str());
    WriteFile(scratch / "my file", "one");
    WriteFile(scratch / "other", "two");

    GPathName trashed;
    FS::MoveToTrash(P(scratch / "my file"), &trashed);
    // The item goes to "files", and a record with the same name plus ".trashinfo" goes to "info".
    EXPECT_EQ(trashed.GetNativeBytes(), data / "Trash/files/my file");
    EXPECT_FALSE(Exists(scratch / "my file"));
    EXPECT_EQ(ReadFile(data / "Trash/files/my file"), "one");
    const std::string info = ReadFile(data / "Trash/info/my file.trashinfo");
    // rfind with position 0 can only match at the start, so a result of 0 means that the text
    // begins with the header.
    EXPECT_EQ(info.rfind("[Trash Info]\nPath=", 0), 0u) << info;
    // The record holds the absolute original path, needed to restore the item. The space is
    // percent-encoded and the slashes stay.
    EXPECT_NE(info.find("Path=" + scratch.Path() + "/my%20file\n"), std::string::npos) << info;
    EXPECT_NE(info.find("\nDeletionDate="), std::string::npos);
    EXPECT_EQ(ModeOf(data / "Trash"), 0700);

    // The same name again gets a new entry instead of replacing the first.
    WriteFile(scratch / "my file", "again");
    FS::MoveToTrash(P(scratch / "my file"), &trashed);
    // The number is added after the whole name. File and record get the same new name, so the pair
    // stays together.
    EXPECT_EQ(trashed.GetNativeBytes(), data / "Trash/files/my file.2");
    EXPECT_EQ(ReadFile(data / "Trash/files/my file"), "one");
    EXPECT_TRUE(Exists(data / "Trash/info/my file.2.trashinfo"));

    EXPECT_EQ(ThrownMessageID([&] { FS::MoveToTrash(P(scratch / "missing")); }), 40010);
}

TEST(PLinuxFileSystemImp, ErrorsNameThePathsTheyConcern)
{
    ScratchFolder scratch;
    WriteFile(scratch / "a", "x");
    WriteFile(scratch / "b", "y");
    GPathName path = P(scratch / "a");
    try
    {
        FS::RenameFile(path, GString("b"));
        ADD_FAILURE() << "no error";
    }
    catch (const GException& e)
    {
        // The context comes first, then a colon and the message. The "/" binds more tightly than
        // "+", so each path is built before the texts are joined.
        EXPECT_EQ(Text(e.GetMessageWithContextText()),
                  "Moving " + scratch / "a" + " to " + scratch / "b" +
                      ": Duplicate file name and version / Destination file already exists / File found "
                      "instead of folder");
    }
    try
    {
        FS::GetItemLockState(P(scratch / "missing"));
        ADD_FAILURE() << "no error";
    }
    catch (const GException& e)
    {
        EXPECT_EQ(Text(e.GetMessageWithContextText()),
                  scratch / "missing" + ": File or directory not found or incomplete path name");
    }
    try
    {
        FS::CopyFile(P(scratch / "a"), P(scratch / "b"), false, false);
        ADD_FAILURE() << "no error";
    }
    catch (const GException& e)
    {
        EXPECT_EQ(e.GetMessageID(), 40015);
        // The copy fails because of its destination, so the text must start with that path and not
        // with the source.
        EXPECT_EQ(Text(e.GetMessageWithContextText()).rfind(scratch / "b" + ": ", 0), 0u);
    }
}

namespace
{

// A scratch folder on another volume than the default one, or none.
bool OtherVolume(const ScratchFolder& here, const char* candidate)
{
    // Two folders are on different volumes when their device numbers differ. A rename between such
    // volumes fails with EXDEV, which is what the tests below need. The conditions run from left
    // to right, so the fields are compared only after both stat calls have filled them.
    struct stat a;
    struct stat b;
    return ::stat(here.Path().c_str(), &a) == 0 && ::stat(candidate, &b) == 0 && S_ISDIR(b.st_mode) &&
           ::access(candidate, W_OK) == 0 && a.st_dev != b.st_dev;
}

} // namespace

TEST(PLinuxFileSystemImp, MovesAcrossVolumesCopyAndDelete)
{
    ScratchFolder scratch;
    if (!OtherVolume(scratch, "/dev/shm"))
        GTEST_SKIP() << "no second writable volume at /dev/shm";
    // Created after the check, since making a folder there would fail without a writable volume.
    ScratchFolder other("/dev/shm");

    WriteFile(scratch / "file", "content");
    const GPathName file = P(scratch / "file");
    FS::SetLocked(file, true);
    // Read before the move, because the source no longer exists afterwards.
    const bool lockable = FS::GetLockState(file) == 2;
    GPathName destination;
    FS::MoveFile(file, P(other.Path()), destination, false);
    EXPECT_EQ(destination.GetNativeBytes(), other / "file");
    EXPECT_EQ(ReadFile(other / "file"), "content");
    EXPECT_FALSE(Exists(scratch / "file"));
    // The moved item stays locked where both volumes keep user attributes.
    WriteFile(other / "probe", "");
    // Writes an attribute directly, so the support of the other volume is known without relying on
    // SetLocked.
    const bool otherLockable = ::setxattr((other / "probe").c_str(), "user.qc.probe", "1", 1, 0) == 0;
    if (lockable && otherLockable)
    {
        EXPECT_EQ(FS::GetLockState(destination), 2);
    }

    // 0750 differs from the 0700 that new folders get, so the copied mode can be recognised.
    ASSERT_EQ(::mkdir((scratch / "tree").c_str(), 0750), 0);
    ASSERT_EQ(::mkdir((scratch / "tree/sub").c_str(), 0700), 0);
    WriteFile(scratch / "tree/sub/f", "deep");
    // A relative link inside the tree still works after the move, as its target moves along with
    // it.
    ASSERT_EQ(::symlink("sub/f", (scratch / "tree/link").c_str()), 0);
    // A link without a target cannot be copied by contents. It has to arrive as a link, or the
    // move would fail.
    ASSERT_EQ(::symlink("nowhere", (scratch / "tree/dangling").c_str()), 0);
    FS::MoveFolder(P(scratch / "tree"), P(other.Path()), destination, false);
    EXPECT_FALSE(Exists(scratch / "tree"));
    EXPECT_EQ(ReadFile(other / "tree/sub/f"), "deep");
    // Reads through the moved link and so reaches the copied file; the source tree is gone by now.
    EXPECT_EQ(ReadFile(other / "tree/link"), "deep");
    EXPECT_TRUE(FS::IsAlias(P(other / "tree/dangling")));
    EXPECT_EQ(ModeOf(other / "tree"), 0750);
}

TEST(PLinuxFileSystemImp, FailedMoveAcrossVolumesPassesTheOriginalErrorOn)
{
    ScratchFolder scratch;
    if (!OtherVolume(scratch, "/dev/shm"))
        GTEST_SKIP() << "no second writable volume at /dev/shm";
    ScratchFolder other("/dev/shm");

    // A named pipe cannot be copied, so the copy-and-delete fallback fails.
    ASSERT_EQ(::mkdir((scratch / "tree").c_str(), 0700), 0);
    // The pipe can be created and listed, so the failure comes in the middle of copying and not at
    // the start.
    ASSERT_EQ(::mkfifo((scratch / "tree/pipe").c_str(), 0600), 0);
    GPathName destination;
    try
    {
        FS::MoveFolder(P(scratch / "tree"), P(other.Path()), destination, false);
        ADD_FAILURE() << "no error";
    }
    catch (const PUNIXSystemException& e)
    {
        // The system error must keep its type and number while the names of both paths are added
        // to it.
        EXPECT_EQ(e.GetErrorNumber(), ENOTSUP);
        EXPECT_EQ(e.GetMessageID(), 40074);
        EXPECT_EQ(Text(e.GetMessageWithContextText()).rfind("Moving " + scratch / "tree" + " to ", 0), 0u);
    }
    catch (const GException& e)
    {
        ADD_FAILURE() << "the system error lost its type: " << e.GetMessageID();
    }
    // The source may be deleted only after a complete copy, so it must still be whole here.
    EXPECT_TRUE(Exists(scratch / "tree/pipe"));
    // The part that was already copied is taken away again, which leaves the destination free for
    // another try.
    EXPECT_FALSE(Exists(other / "tree"));
}

TEST(PLinuxFileSystemImp, FolderCopiesNeverGoInsideTheirSource)
{
    ScratchFolder scratch;
    ASSERT_EQ(::mkdir((scratch / "tree").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((scratch / "tree/sub").c_str(), 0700), 0);
    WriteFile(scratch / "tree/f", "x");
    ASSERT_EQ(::symlink("tree/sub", (scratch / "viaLink").c_str()), 0);

    // The path asked about does not exist yet. The answer has to come from its parent, as it does
    // when a copy is planned.
    EXPECT_TRUE(FS::IsInsideItem(P(scratch / "tree/sub/tree"), P(scratch / "tree")));
    EXPECT_TRUE(FS::IsInsideItem(P(scratch / "viaLink/new"), P(scratch / "tree")));
    // An item counts as inside itself.
    EXPECT_TRUE(FS::IsInsideItem(P(scratch / "tree"), P(scratch / "tree")));
    // "treehouse" begins with the letters of "tree" but is another name, so whole components have
    // to be compared and not just the beginning of the text.
    EXPECT_FALSE(FS::IsInsideItem(P(scratch / "treehouse"), P(scratch / "tree")));

    GPathName copied;
    // The parents are a folder inside the tree, a link to that folder, and the tree itself.
    for (const char* parent : {"tree/sub", "viaLink", "tree"})
    {
        try
        {
            GFileSystem::CopyFolder(P(scratch / "tree"), P(scratch / parent), copied, true);
            ADD_FAILURE() << "copied into " << parent;
        }
        catch (const GException& e)
        {
            EXPECT_EQ(e.GetMessageID(), 40068) << parent;
            // The text starts with what was attempted, so the user sees the copy that was asked
            // for and not an inner step.
            EXPECT_EQ(Text(e.GetMessageWithContextText()).rfind("Copying " + scratch / "tree" + " to ", 0),
                      0u);
        }
    }
    EXPECT_FALSE(Exists(scratch / "tree/sub/tree"));
    ASSERT_EQ(::mkdir((scratch / "beside").c_str(), 0700), 0);
    // A neighbouring folder is accepted, which shows that the check does not refuse too much.
    GFileSystem::CopyFolder(P(scratch / "tree"), P(scratch / "beside"), copied, false);
    EXPECT_EQ(ReadFile(scratch / "beside/tree/f"), "x");
}
