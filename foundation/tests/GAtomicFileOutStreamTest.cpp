/*
 * Checks a file writer that collects new content apart from the target and puts it in place at
 * commit. The tests work on real files in a temporary folder and judge a save by the target's
 * content, its mode and owner, and the number of items left in the folder, which shows up leftover
 * temporary files. Cases that need a killed writer or another user run in child processes, which
 * report back through a pipe or an exit code.
 */
#include <csignal>
#include <sys/file.h>
#include <string>

#include <gtest/gtest.h>

#include "foundation/files/GAtomicFileOutStream.h"
#include "foundation/errors/GException.h"
#include "foundation/files/GFileSystemIterator.h"
#include "foundation/platform/unix/PUNIXAtomicFile.h"
#include "foundation/text/GStdStringBridge.h"
#include "support/ExceptionTestSupport.h"
#include "support/FilesTestSupport.h"
#include "support/NobodyChild.h"

using namespace files_test;

namespace
{

// Counts names starting with a dot too: the killed-writer test relies on this when it expects 4
// items with .settings.cfg.Ab12Cd among them. A forgotten temporary file therefore raises the
// count.
int CountItems(const GPathName& inFolder)
{
    int count = 0;
    for (GFileSystemIterator it(inFolder, -1, 0); it != GFileSystemIterator::GetEnd(); ++it)
        ++count;
    return count;
}

class GAtomicFileOutStreamTest : public TempFolderTest
{
};

TEST_F(GAtomicFileOutStreamTest, CommitReplacesTheWholeFile)
{
    // The old text has 26 characters and the new one 11, so writing over the old file without
    // cutting it would leave a visible tail.
    WriteBytes(Native("conf/settings.cfg"), "old content that is longer");
    {
        GAtomicFileOutStream out(Path("conf/settings.cfg"));
        out.Write(GBuffer("new "));
        // Until the commit the old file is untouched.
        EXPECT_EQ(ReadFile(Native("conf/settings.cfg")), "old content that is longer");
        out.Write(GBuffer("content"));
        out.Commit();
    }
    EXPECT_EQ(ReadFile(Native("conf/settings.cfg")), "new content");
    EXPECT_EQ(CountItems(Path("conf")), 1);
}

TEST_F(GAtomicFileOutStreamTest, WithoutCommitNothingChanges)
{
    WriteBytes(Native("keep.cfg"), "old");
    {
        GAtomicFileOutStream out(Path("keep.cfg"));
        out.Write(GBuffer("half written"));
    }
    // The stream went out of scope without a commit, so its destructor had to drop the
    // half-written data; the count of 1 shows that no temporary file stayed behind.
    EXPECT_EQ(ReadFile(Native("keep.cfg")), "old");
    EXPECT_EQ(CountItems(RootPath()), 1);
}

TEST_F(GAtomicFileOutStreamTest, ModesAreKeptOrPrivate)
{
    WriteBytes(Native("shared.cfg"), "old");
    ::chmod(Native("shared.cfg").c_str(), 0640);
    GAtomicFileOutStream::WriteFile(Path("shared.cfg"), GBuffer("new"));
    EXPECT_EQ(ReadFile(Native("shared.cfg")), "new");
    EXPECT_EQ(ModeOf(Native("shared.cfg")), 0640u);

    // Neither the folder nor the file exists yet, so the save has to create both. With no old mode
    // to keep, the file gets 0600, and the mask 077 checks that group and others have no rights on
    // the folder.
    GAtomicFileOutStream::WriteFile(Path("fresh/new.cfg"), GBuffer("x"));
    EXPECT_EQ(ReadFile(Native("fresh/new.cfg")), "x");
    EXPECT_EQ(ModeOf(Native("fresh/new.cfg")), 0600u);
    EXPECT_EQ(ModeOf(Native("fresh")) & 077, 0u);
}

TEST_F(GAtomicFileOutStreamTest, WritingAfterCommitIsAnError)
{
    GAtomicFileOutStream out(Path("once.cfg"));
    out.Commit();
    EXPECT_EQ(ReadFile(Native("once.cfg")), "");
    EXPECT_THROW(out.Write(GBuffer("late")), GException);
}

// The text of the link itself; empty when the item is no link.
std::string LinkText(const std::string& inPath)
{
    char text[256];
    const ssize_t length = ::readlink(inPath.c_str(), text, sizeof text);
    // readlink adds no terminating zero, so the string is built from the returned length. A
    // failure gives -1 and becomes the empty string.
    return length < 0 ? std::string() : std::string(text, static_cast<size_t>(length));
}

TEST_F(GAtomicFileOutStreamTest, ALinkedTargetStaysALink)
{
    WriteBytes(Native("real/settings.cfg"), "old");
    ASSERT_EQ(::symlink("real/settings.cfg", Native("settings.cfg").c_str()), 0);
    ASSERT_EQ(::symlink(Native("settings.cfg").c_str(), Native("outer.cfg").c_str()), 0);
    // A link to a file that does not exist yet: the save must create real/made.cfg and not replace
    // the link.
    ASSERT_EQ(::symlink("real/made.cfg", Native("new.cfg").c_str()), 0);

    // Two links are followed here, outer.cfg to settings.cfg to real/settings.cfg. The first holds
    // an absolute path, the second a path relative to the link's own folder.
    GAtomicFileOutStream::WriteFile(Path("outer.cfg"), GBuffer("new"));
    GAtomicFileOutStream::WriteFile(Path("new.cfg"), GBuffer("made"));
    EXPECT_EQ(LinkText(Native("outer.cfg")), Native("settings.cfg"));
    EXPECT_EQ(LinkText(Native("settings.cfg")), "real/settings.cfg");
    EXPECT_EQ(ReadFile(Native("real/settings.cfg")), "new");
    EXPECT_EQ(LinkText(Native("new.cfg")), "real/made.cfg");
    EXPECT_EQ(ReadFile(Native("real/made.cfg")), "made");
    // The two items are settings.cfg and made.cfg.
    EXPECT_EQ(CountItems(Path("real")), 2);

    // Two links that point at each other never reach a file, so following them must end in an
    // error and not run forever.
    ASSERT_EQ(::symlink("loop2", Native("loop1").c_str()), 0);
    ASSERT_EQ(::symlink("loop1", Native("loop2").c_str()), 0);
    EXPECT_EQ(ThrownMessageID([&] { GAtomicFileOutStream::WriteFile(Path("loop1"), GBuffer("x")); }), 40074);
}

TEST_F(GAtomicFileOutStreamTest, OwnerGroupAndModeAreKept)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a file to another user needs root";
    WriteBytes(Native("owned.cfg"), "old");
    ASSERT_EQ(::chown(Native("owned.cfg").c_str(), 1234, 5678), 0);
    // The mode is set after the owner because chown can clear the set-ID bits. The mask 07777
    // below keeps those bits in the comparison and drops the file type.
    ASSERT_EQ(::chmod(Native("owned.cfg").c_str(), 02640), 0);
    GAtomicFileOutStream::WriteFile(Path("owned.cfg"), GBuffer("new"));
    struct stat status;
    ASSERT_EQ(::stat(Native("owned.cfg").c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, 1234u);
    EXPECT_EQ(status.st_gid, 5678u);
    EXPECT_EQ(status.st_mode & 07777, 02640u);

    // A writer that cannot give the file its group takes away the group's
    // rights rather than handing them to its own group.
    WriteBytes(Native("shared/group.cfg"), "old");
    nobody_child::GiveTreeToNobody(Native("shared"));
    // The folder belongs to nobody, so the child can replace entries in it, but the file goes back
    // to root and its group, which the child cannot assign to a new file.
    ASSERT_EQ(::chown(Native("shared/group.cfg").c_str(), 0, 0), 0);
    ASSERT_EQ(::chmod(Native("shared/group.cfg").c_str(), 0666), 0);
    ::chmod(RootPath().GetNativeBytes().c_str(), 0755);
    const int code = nobody_child::RunAsNobody(
        [&]
        {
            GAtomicFileOutStream::WriteFile(Path("shared/group.cfg"), GBuffer("new"));
            return 0;
        });
    ASSERT_EQ(code, 0);
    EXPECT_EQ(ReadFile(Native("shared/group.cfg")), "new");
    // 0666 without the group bits 060 leaves 0606.
    EXPECT_EQ(ModeOf(Native("shared/group.cfg")), 0606u);
}

TEST_F(GAtomicFileOutStreamTest, LongNamesAreSaved)
{
    // Common file systems limit a name to 255 bytes, so at that length a temporary name made by
    // adding to the target's name would not fit.
    for (const size_t length : {247u, 248u, 255u})
    {
        const std::string name(length, 'n');
        GAtomicFileOutStream::WriteFile(Path(name), GBuffer("first"));
        // The first save creates the file, the second replaces an existing one; three lengths
        // saved twice must leave three items.
        GAtomicFileOutStream::WriteFile(Path(name), GBuffer("second"));
        EXPECT_EQ(ReadFile(Native(name)), "second") << length;
    }
    EXPECT_EQ(CountItems(RootPath()), 3);
}

// Runs the test with and without unnamed temporary files.
class AtomicTemporaryTest : public TempFolderTest, public ::testing::WithParamInterface<bool>
{
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        PUNIXAtomicFile::SetUnnamedFilesAllowed(GetParam());
    }
    void TearDown() override
    {
        // The switch is static and outlives the test, so it is set back for later tests in the
        // same process.
        PUNIXAtomicFile::SetUnnamedFilesAllowed(true);
        TempFolderTest::TearDown();
    }
};

// A writer killed mid-write leaves no temporary file once the target is
// written again; a temporary file another writer still holds stays.
TEST_P(AtomicTemporaryTest, TemporaryFilesOfKilledWritersGo)
{
    WriteBytes(Native("conf/settings.cfg"), "old");
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t writer = ::fork();
    if (writer == 0)
    {
        GAtomicFileOutStream out(Path("conf/settings.cfg"));
        out.Write(GBuffer("half"));
        const char byte = 1;
        (void)::write(ready[1], &byte, 1);
        // The child never leaves this scope, so the stream's destructor cannot clean up; SIGKILL
        // is what ends it.
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    // The byte arrives after the child's write, so the kill hits a save in progress. The parent
    // has closed its own write end, so a child that dies early gives end of file instead of a full
    // wait.
    EXPECT_EQ(ReadByteWithin(ready[0], 10000), 1);
    ::close(ready[0]);
    ::kill(writer, SIGKILL);
    ::waitpid(writer, nullptr, 0);
    EXPECT_EQ(ReadFile(Native("conf/settings.cfg")), "old");

    // A writer that still holds its file.
    const std::string prefix = PUNIXAtomicFile::TemporaryPrefix("settings.cfg");
    ChildHolder holder(
        [&](const ChildHolder::Report& report)
        {
            // The lock marks the file as in use for as long as the child keeps it open. The
            // descriptor is left open on purpose.
            const int file = ::open(Native("conf/" + prefix + "Held00").c_str(), O_CREAT | O_WRONLY, 0600);
            report(file >= 0 && ::flock(file, LOCK_EX) == 0 ? 1 : 0);
        });
    ASSERT_EQ(holder.Reported(), 1);
    // Names that only look alike are never touched.
    WriteBytes(Native("conf/" + prefix + "long-name"), "user file");
    WriteBytes(Native("conf/.settings.cfg.Ab12Cd"), "user file");

    GAtomicFileOutStream::WriteFile(Path("conf/settings.cfg"), GBuffer("new"));
    EXPECT_EQ(ReadFile(Native("conf/settings.cfg")), "new");
    EXPECT_TRUE(Exists(Native("conf/" + prefix + "Held00")));
    // The four are settings.cfg, the held file and the two lookalikes; a leftover of the killed
    // writer would make five.
    EXPECT_EQ(CountItems(Path("conf")), 4);
}

INSTANTIATE_TEST_SUITE_P(UnnamedOrNamed, AtomicTemporaryTest, ::testing::Bool());

TEST_F(GAtomicFileOutStreamTest, AFolderThatCannotBeWrittenKeepsTheOldFile)
{
    WriteBytes(Native("ro/settings.cfg"), "old");
    nobody_child::GiveTreeToNobody(RootPath().GetNativeBytes());
    ::chmod(Native("ro").c_str(), 0500);
    const int code = nobody_child::RunAsNobody(
        [&]
        {
            // Checks the setup first: the file itself must be writable and its folder not. Exit
            // code 3 then means a wrong setup, 1 a save that went through, 2 a wrong error and 0
            // the expected one.
            if (::access(Native("ro/settings.cfg").c_str(), W_OK) != 0 ||
                ::access(Native("ro").c_str(), W_OK) == 0)
                return 3;
            try
            {
                // Writing straight into the file would work here, but would give up the
                // all-or-nothing replacement, so the save must fail instead.
                GAtomicFileOutStream::WriteFile(Path("ro/settings.cfg"), GBuffer("new"));
            }
            catch (const GException& e)
            {
                // The system's own words for the cause, not an empty text.
                const std::string text = ToStdString(e.GetMessageWithContextText());
                return e.GetMessageID() == 40074 && text.find("Permission denied") != std::string::npos ? 0
                                                                                                        : 2;
            }
            return 1;
        });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(ReadFile(Native("ro/settings.cfg")), "old");
}

} // namespace
