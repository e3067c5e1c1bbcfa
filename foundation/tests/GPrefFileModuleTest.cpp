// File and shared-file preference modules on real files; the shared file
// between real processes.

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "foundation/errors/GException.h"
#include "foundation/files/GLockFile.h"
#include "foundation/prefs/GPrefFileModule.h"
#include "foundation/prefs/GPrefSharedFileModule.h"
#include "foundation/text/GUTF8Encoding.h"
#include "foundation/text/GUnicodeEncoding.h"
#include "foundation/text/GStdStringBridge.h"
#include "support/ExceptionTestSupport.h"
#include "support/FilesTestSupport.h"

using namespace files_test;

namespace
{
// Get returns a GString, which is turned into UTF-8 here, so expected values are plain UTF-8
// literals whatever encoding the module uses for its file.
std::string Value(const GPrefModule& module, const char* section, const char* key)
{
    return ToStdString(module.Get(GBuffer(section), GBuffer(key)), GUTF8Encoding::GetInstance());
}

GString U8(const char* text)
{
    return GString::FromUTF8(text);
}

// Holds a lock on a lock file in a child process until told to let go.
class LockHolder
{
public:
    // Returns only after the child has reported or the wait for its report has ended, so IsLocked
    // is settled before a test goes on.
    LockHolder(const GPathName& inLockPath, int inMode)
    {
        // Both pipes must exist before the fork, since the child gets its ends by inheriting them.
        // mReady carries the child's report, mRelease the parent's order to let go.
        if (::pipe(mReady) != 0 || ::pipe(mRelease) != 0)
            ADD_FAILURE() << "pipe";
        mPid = ::fork();
        if (mPid == 0)
        {
            // Taken in the child, so that the module under test meets a lock that belongs to
            // another process.
            GLockFile lock(inLockPath, inMode, false);
            // A failed attempt is reported too, as 0, so the parent does not have to sit out its
            // wait to learn of it.
            const char byte = lock.IsLocked() ? 1 : 0;
            if (::write(mReady[1], &byte, 1) != 1)
                ::_exit(2);
            // The read keeps the child, and with it the lock, alive. The _exit after it runs no
            // destructors: the lock ends with the process, not through the lock object's
            // destructor.
            char ignored = 0;
            // Waits until the parent writes or goes away.
            (void)::read(mRelease[0], &ignored, 1);
            ::_exit(0);
        }
        ::close(mReady[1]);
        ::close(mRelease[0]);
        // Only a received 1 counts as locked. A report of 0 leaves the holder unlocked, and the
        // tests stop there through their ASSERT_TRUE on IsLocked.
        mLocked = ReadByteWithin(mReady[0], 10000) == 1;
    }
    // Leaving a block that declares a holder frees the lock, which the tests use to end the locked
    // phase.
    ~LockHolder()
    {
        Release();
        ::close(mReady[0]);
    }
    bool IsLocked() const { return mLocked; }
    // May be called more than once: a test can let go early and the destructor then finds nothing
    // left to do.
    void Release()
    {
        if (mPid > 0)
        {
            const char byte = 1;
            (void)::write(mRelease[1], &byte, 1);
            ::close(mRelease[1]);
            // Waiting for the child's end, and not just sending the byte, means the lock is really
            // gone when Release returns. It also reaps the child.
            int status = 0;
            ::waitpid(mPid, &status, 0);
            // Marks the child as done, so that a second call neither writes to the closed pipe nor
            // waits again.
            mPid = -1;
        }
    }

private:
    int mReady[2] = {-1, -1};
    int mRelease[2] = {-1, -1};
    // Above zero only while there is a child to release; Release does nothing for -1, which is
    // also what a failed fork leaves.
    pid_t mPid = -1;
    bool mLocked = false;
};

class GPrefFileModuleTest : public TempFolderTest
{
protected:
    void TearDown() override
    {
        // The limit is static and outlives the module objects, so a test that shortens it to 300
        // would otherwise shorten it for the tests that run after it in this process.
        GPrefSharedFileModule::SetLockWaitLimit(10000);
        TempFolderTest::TearDown();
    }
};
} // namespace

TEST_F(GPrefFileModuleTest, AMissingFileIsCreatedOnlyWhenSomethingChanged)
{
    // The test does not make the prefs folder itself; the path only has to be writable once Flush
    // has something to save.
    const GPathName path = Path("prefs/App.uprefs");
    GPrefFileModule module(path, GUnicodeEncoding::GetInstance());
    EXPECT_FALSE(module.IsDirty());
    // The module is clean, so Flush has nothing to write and must not leave an empty file behind.
    module.Flush();
    EXPECT_FALSE(Exists(Native("prefs/App.uprefs")));

    module.Set(GBuffer("General"), GBuffer("UnitV3"), U8("cm"));
    module.Flush();
    EXPECT_FALSE(module.IsDirty());
    ASSERT_TRUE(Exists(Native("prefs/App.uprefs")));
    // Read and write for the owner, nothing for the group or others.
    EXPECT_EQ(ModeOf(Native("prefs/App.uprefs")), 0600u);
    const std::string bytes = ReadFile(Native("prefs/App.uprefs"));
    ASSERT_GE(bytes.size(), 4u);
    // FF FE is the UTF-16 little-endian byte order mark, and '#' follows as 23 00. The explicit
    // length 4 keeps the zero byte, at which the string would otherwise end.
    EXPECT_EQ(bytes.substr(0, 4), std::string("\xFF\xFE#\0", 4));

    // A second module has only the file to learn from, so this shows that the value reached the
    // disk. Reading it must not count as a change.
    GPrefFileModule again(path, GUnicodeEncoding::GetInstance());
    EXPECT_EQ(Value(again, "General", "UnitV3"), "cm");
    EXPECT_FALSE(again.IsDirty());
}

TEST_F(GPrefFileModuleTest, UTF8FilesHaveNoMarkAndLinuxLineEnds)
{
    const GPathName path = Path("Server.sprefs");
    {
        GPrefFileModule module(path, GUTF8Encoding::GetInstance());
        module.Set(GBuffer("ServiceConfig"), GBuffer("ManagePort"), U8("41500-41505"));
        module.Flush();
    }
    // With one section and one entry the whole file is predictable, so a leading EF BB BF or a
    // carriage return anywhere would fail the comparison.
    EXPECT_EQ(ReadFile(Native("Server.sprefs")),
              "#BEGINPREFS\n\n\"ServiceConfig\"\n#BEGINDICT\n\"ManagePort\" "
              "\"41500-41505\"\n#ENDDICT\n\n#ENDPREFS\n");
}

TEST_F(GPrefFileModuleTest, ADamagedFileKeepsTheSectionsBeforeTheDamage)
{
    // Section A is closed by its #ENDDICT. In B the value \"two has no closing quote before the
    // text ends, so B is damaged.
    WriteBytes(Native("App.uprefs"),
               "#BEGINPREFS\n\n\"A\"\n#BEGINDICT\n\"1\" \"one\"\n#ENDDICT\n\n\"B\"\n#BEGINDICT\n"
               "\"2\" \"two\n");
    GPrefFileModule module(Path("App.uprefs"), GUTF8Encoding::GetInstance());
    EXPECT_EQ(Value(module, "A", "1"), "one");
    EXPECT_FALSE(module.Contains(GBuffer("B"), GBuffer("2")));
    GTable<GBuffer> names;
    module.GetSectionNames(names);
    // B is dropped altogether: its name must not show up as an empty section either.
    EXPECT_EQ(names.GetCount(), 1);
    // Dropping damaged text is not a change of the module, so it asks for no save.
    EXPECT_FALSE(module.IsDirty());
}

TEST_F(GPrefFileModuleTest, ReloadReplacesTheSectionsAndReportsBadPaths)
{
    WriteBytes(Native("App.uprefs"), "#BEGINPREFS\n\"A\"\n#BEGINDICT\n\"1\" \"one\"\n#ENDDICT\n#ENDPREFS\n");
    GPrefFileModule module(Path("App.uprefs"), GUTF8Encoding::GetInstance());
    // Exists only in memory. Reload is expected to throw it away and not to merge it with what the
    // file holds.
    module.Set(GBuffer("A"), GBuffer("2"), U8("unsaved"));
    WriteBytes(Native("App.uprefs"),
               "#BEGINPREFS\n\"A\"\n#BEGINDICT\n\"1\" \"changed\"\n#ENDDICT\n#ENDPREFS\n");
    module.Reload();
    EXPECT_EQ(Value(module, "A", "1"), "changed");
    EXPECT_FALSE(module.Contains(GBuffer("A"), GBuffer("2")));
    EXPECT_FALSE(module.IsDirty());

    // Construction swallows the error; Reload reports it.
    GPrefFileModule relative(GPathName("relative/App.uprefs"), GUTF8Encoding::GetInstance());
    // The failed read leaves a usable, clean module rather than an exception from the constructor.
    EXPECT_FALSE(relative.IsDirty());
    EXPECT_EQ(ThrownMessageID([&] { relative.Reload(); }), 40068);
}

TEST_F(GPrefFileModuleTest, SetPathWritesTheNewFileAndLeavesTheOld)
{
    GPrefFileModule module(Path("old.uprefs"), GUTF8Encoding::GetInstance());
    module.Set(GBuffer("A"), GBuffer("1"), U8("one"));
    module.Flush();
    const std::string oldBytes = ReadFile(Native("old.uprefs"));
    ASSERT_FALSE(module.IsDirty());

    // The module is clean at this point and no Flush follows, so SetPath itself has to write the
    // file, dirty or not.
    module.SetPath(Path("new/new.uprefs"));
    EXPECT_FALSE(module.IsDirty());
    EXPECT_EQ(ReadFile(Native("new/new.uprefs")), oldBytes);
    module.Set(GBuffer("A"), GBuffer("1"), U8("two"));
    module.Flush();
    // After the move, saves go to the new path alone: the value two must not reach the old file.
    EXPECT_EQ(ReadFile(Native("old.uprefs")), oldBytes);
    EXPECT_TRUE(module.GetPath() == Path("new/new.uprefs"));
}

// A failed write leaves the old file whole and the module dirty, so that a
// later Flush tries again.
TEST_F(GPrefFileModuleTest, AFailedWriteKeepsTheOldFileAndTheDirtyFlag)
{
    const std::string original = "#BEGINPREFS\n\"A\"\n#BEGINDICT\n\"1\" \"one\"\n#ENDDICT\n#ENDPREFS\n";
    WriteBytes(Native("App.uprefs"), original);
    GPrefFileModule module(Path("App.uprefs"), GUTF8Encoding::GetInstance());
    module.Set(GBuffer("A"), GBuffer("1"), U8("two"));

    // The folder cannot take the temporary file: it has become a file.
    GPrefFileModule blocked(Path("blocker/App.uprefs"), GUTF8Encoding::GetInstance());
    // Made after the module, so the constructor merely met a missing file. From here on no file
    // can be created below blocker.
    WriteBytes(Native("blocker"), "not a folder");
    blocked.Set(GBuffer("A"), GBuffer("1"), U8("x"));
    EXPECT_THROW(blocked.Flush(), GException);
    EXPECT_TRUE(blocked.IsDirty());

    // The target is a folder: the rename fails, the folder stays.
    ::mkdir(Native("folder.uprefs").c_str(), 0700);
    module.SetDirty(true);
    // SetPath writes at once, so the failure comes out of this call and not out of a later Flush.
    EXPECT_THROW(module.SetPath(Path("folder.uprefs")), GException);
    EXPECT_TRUE(module.IsDirty());
    // The value two is still only in memory; neither failed write may have touched the file that
    // was there first.
    EXPECT_EQ(ReadFile(Native("App.uprefs")), original);

    // Naming the original path again repeats the write, and this time the value held since the
    // start arrives.
    module.SetPath(Path("App.uprefs"));
    EXPECT_FALSE(module.IsDirty());
    GPrefFileModule back(Path("App.uprefs"), GUTF8Encoding::GetInstance());
    EXPECT_EQ(Value(back, "A", "1"), "two");
}

// Without an encoding nothing readable could be written: the write is
// refused instead of emptying the file.
TEST_F(GPrefFileModuleTest, AModuleWithoutEncodingRefusesToWrite)
{
    const std::string original = "#BEGINPREFS\n\"A\"\n#BEGINDICT\n\"1\" \"one\"\n#ENDDICT\n#ENDPREFS\n";
    WriteBytes(Native("App.uprefs"), original);
    // A null encoding is accepted at construction. It is writing that needs one, so the error
    // comes from Flush.
    GPrefFileModule module(Path("App.uprefs"), nullptr);
    module.Set(GBuffer("A"), GBuffer("1"), U8("two"));
    EXPECT_EQ(ThrownMessageID([&] { module.Flush(); }), 2462);
    EXPECT_TRUE(module.IsDirty());
    EXPECT_EQ(ReadFile(Native("App.uprefs")), original);

    GPrefSharedFileModule shared(Path("Shared.uprefs"), nullptr);
    shared.Set(GBuffer("A"), GBuffer("1"), U8("two"));
    EXPECT_EQ(ThrownMessageID([&] { shared.Flush(); }), 2462);
    // For the shared module the refusal has to come before the preference file is created.
    EXPECT_FALSE(Exists(Native("Shared.uprefs")));
}

TEST_F(GPrefFileModuleTest, SharedFileLockPathAndDetectedEncoding)
{
    struct Case
    {
        const char* file;
        const char* lock;
    };
    // The lock name is the file's extension with lock added: .uprefs becomes .uprefslock. A file
    // without an extension gets .lock.
    const Case cases[] = {
        {"Velmora.uprefs", "Velmora.uprefslock"},
        {"NoExtension", "NoExtension.lock"},
    };
    for (const Case& c : cases)
    {
        GPrefSharedFileModule module(Path(c.file), GUnicodeEncoding::GetInstance());
        GPathName lock;
        module.GetLockPath(lock);
        EXPECT_TRUE(lock == Path(c.lock)) << c.file;
    }

    GPrefSharedFileModule module(Path("Velmora.uprefs"), GUnicodeEncoding::GetInstance());
    module.Set(GBuffer("Shared"), GBuffer("k"), U8("\xE2\x82\xAC"));
    module.Flush();
    // The mark shows that the file is UTF-16, which the UTF-8 reader below has to find out by
    // itself.
    EXPECT_EQ(ReadFile(Native("Velmora.uprefs")).substr(0, 2), "\xFF\xFE");
    // The lock file stays after the write; its presence alone does not mean that the lock is held.
    EXPECT_TRUE(Exists(Native("Velmora.uprefslock")));

    // Read by its mark, whatever the module's own encoding.
    GPrefSharedFileModule reader(Path("Velmora.uprefs"), GUTF8Encoding::GetInstance());
    EXPECT_EQ(Value(reader, "Shared", "k"), "\xE2\x82\xAC");
    // A UTF-8 file with its mark is detected too.
    WriteBytes(Native("Other.uprefs"),
               "\xEF\xBB\xBF#BEGINPREFS\n\"S\"\n#BEGINDICT\n\"k\" \"\xC3\xA9\"\n#ENDDICT\n#ENDPREFS\n");
    // The other way round: the module is set to UTF-16, while the file begins with EF BB BF, the
    // UTF-8 mark.
    GPrefSharedFileModule utf8(Path("Other.uprefs"), GUnicodeEncoding::GetInstance());
    EXPECT_EQ(Value(utf8, "S", "k"), "\xC3\xA9");

    // A bad path is no error for the shared module.
    GPrefSharedFileModule relative(GPathName("relative.uprefs"), GUnicodeEncoding::GetInstance());
    // The plain file module throws from Reload for such a relative path, as
    // ReloadReplacesTheSectionsAndReportsBadPaths shows.
    EXPECT_NO_THROW(relative.Reload());
}

// Two processes share the file; the last writer's sections win.
TEST_F(GPrefFileModuleTest, SharedFileBetweenTwoProcesses)
{
    const GPathName path = Path("Velmora.uprefs");
    // Created while there is no file yet, so it starts empty, and what the child writes later is
    // news to it.
    GPrefSharedFileModule mine(path, GUnicodeEncoding::GetInstance());

    const int child = RunInChild(
        [&]()
        {
            // Built inside the child, so that it reads the file there and does not work on memory
            // copied from the parent.
            GPrefSharedFileModule theirs(path, GUnicodeEncoding::GetInstance());
            theirs.Set(GBuffer("S"), GBuffer("fromChild"), U8("child"));
            theirs.Flush();
            return 0;
        });
    ASSERT_EQ(child, 0);

    // Not seen until Reload.
    EXPECT_FALSE(mine.Contains(GBuffer("S"), GBuffer("fromChild")));
    // Needed before the parent writes: its Flush replaces whole sections, and without fromChild in
    // memory that entry would be lost.
    mine.Reload();
    EXPECT_EQ(Value(mine, "S", "fromChild"), "child");

    // The child wrote without this process's entry: its Flush replaces it.
    mine.Set(GBuffer("S"), GBuffer("fromParent"), U8("parent"));
    mine.Flush();
    const int second = RunInChild(
        [&]()
        {
            GPrefSharedFileModule theirs(path, GUnicodeEncoding::GetInstance());
            // Exit code 1 tells the parent that its entry was not in the file when the second
            // child read it.
            if (!theirs.Contains(GBuffer("S"), GBuffer("fromParent")))
                return 1;
            // Tells replacing from merging: if Flush merged section S with the file's, fromParent
            // would come back from there.
            theirs.Remove(GBuffer("S"), GBuffer("fromParent"));
            theirs.Set(GBuffer("S"), GBuffer("second"), U8("2"));
            theirs.Flush();
            return 0;
        });
    ASSERT_EQ(second, 0);
    mine.Reload();
    EXPECT_FALSE(mine.Contains(GBuffer("S"), GBuffer("fromParent")));
    EXPECT_EQ(Value(mine, "S", "second"), "2");
    // Survives all three writes because each writer had read it before writing S.
    EXPECT_EQ(Value(mine, "S", "fromChild"), "child");
}

// A lock that another process never releases ends the wait with an error;
// the module stays dirty and writes once the lock is free.
TEST_F(GPrefFileModuleTest, ALockNeverReleasedEndsTheWaitWithAnError)
{
    const GPathName path = Path("Velmora.uprefs");
    GPrefSharedFileModule module(path, GUnicodeEncoding::GetInstance());
    module.Set(GBuffer("S"), GBuffer("k"), U8("v"));
    module.Flush();
    // From here the file says v and the module says new, so the checks below can tell which of the
    // two they see.
    module.Set(GBuffer("S"), GBuffer("k"), U8("new"));
    GPathName lockPath;
    module.GetLockPath(lockPath);
    // Keeps the failing waits short; TearDown puts the usual limit back.
    GPrefSharedFileModule::SetLockWaitLimit(300);

    {
        // Mode 2 shuts out readers as well as writers: below, Flush, Reload and the reading in a
        // constructor all fail to get through.
        LockHolder holder(lockPath, 2);
        ASSERT_TRUE(holder.IsLocked());
        EXPECT_EQ(ThrownMessageID([&] { module.Flush(); }), 40092);
        EXPECT_TRUE(module.IsDirty());
        // A failed Reload keeps what the module had.
        EXPECT_EQ(ThrownMessageID([&] { module.Reload(); }), 40092);
        EXPECT_EQ(Value(module, "S", "k"), "new");
        EXPECT_TRUE(module.IsDirty());
        // A module made meanwhile starts empty.
        GPrefSharedFileModule late(path, GUnicodeEncoding::GetInstance());
        // The file does hold v. The constructor swallowed the lock error, so an empty module does
        // not prove an empty file.
        EXPECT_FALSE(late.Contains(GBuffer("S"), GBuffer("k")));
    }
    {
        // Readers share the lock.
        LockHolder reader(lockPath, 1);
        ASSERT_TRUE(reader.IsLocked());
        GPrefSharedFileModule other(path, GUnicodeEncoding::GetInstance());
        // Still v and not new, since the Flush that timed out wrote nothing.
        EXPECT_EQ(Value(other, "S", "k"), "v");
        // A writer needs the lock for itself, so one reader in mode 1 is enough to hold it back.
        EXPECT_EQ(ThrownMessageID([&] { module.Flush(); }), 40092);
    }
    module.Set(GBuffer("S"), GBuffer("k"), U8("new"));
    // Both holders have been destroyed, and their destructors waited for the children to end, so
    // the lock is free.
    module.Flush();
    EXPECT_FALSE(module.IsDirty());
    GPrefSharedFileModule back(path, GUnicodeEncoding::GetInstance());
    EXPECT_EQ(Value(back, "S", "k"), "new");
}

// A module that could not read the file at its start never saw the others'
// entries: its first write keeps them, and its own values win.
TEST_F(GPrefFileModuleTest, AModuleThatNeverReadTheFileKeepsTheOthersEntries)
{
    const GPathName path = Path("Velmora.uprefs");
    {
        GPrefSharedFileModule first(path, GUnicodeEncoding::GetInstance());
        first.Set(GBuffer("S"), GBuffer("theirs"), U8("kept"));
        first.Set(GBuffer("S"), GBuffer("both"), U8("old"));
        first.Set(GBuffer("T"), GBuffer("other"), U8("section"));
        first.Flush();
    }
    GPathName lockPath;
    // A temporary module is enough to ask for the lock path and is gone at the end of the
    // statement, before the lock is taken.
    GPrefSharedFileModule(path, GUnicodeEncoding::GetInstance()).GetLockPath(lockPath);
    GPrefSharedFileModule::SetLockWaitLimit(300);

    // Held by pointer because the module must be made while the lock is held, yet go on living
    // after the holder is gone.
    std::unique_ptr<GPrefSharedFileModule> late;
    {
        LockHolder holder(lockPath, 2);
        ASSERT_TRUE(holder.IsLocked());
        late = std::make_unique<GPrefSharedFileModule>(path, GUnicodeEncoding::GetInstance());
        EXPECT_FALSE(late->Contains(GBuffer("S"), GBuffer("theirs")));
    }
    // Meets an entry that the file has as old; the section U of the next line is unknown to the
    // file.
    late->Set(GBuffer("S"), GBuffer("both"), U8("new"));
    late->Set(GBuffer("U"), GBuffer("mine"), U8("added"));
    // The first write merges: S becomes theirs=kept and both=new, T stays as it was, and U is
    // added.
    late->Flush();

    GPrefSharedFileModule back(path, GUnicodeEncoding::GetInstance());
    EXPECT_EQ(Value(back, "S", "theirs"), "kept");
    EXPECT_EQ(Value(back, "S", "both"), "new");
    EXPECT_EQ(Value(back, "T", "other"), "section");
    EXPECT_EQ(Value(back, "U", "mine"), "added");

    // From then on the module writes as it always does: its sections replace
    // the file's.
    back.Set(GBuffer("S"), GBuffer("theirs"), U8("changed"));
    back.Flush();
    late->Set(GBuffer("U"), GBuffer("mine"), U8("again"));
    // The merge also brought theirs=kept into this module's memory, so replacing S undoes the
    // changed value written by back. A second merge would have left changed in the file.
    late->Flush();
    GPrefSharedFileModule last(path, GUnicodeEncoding::GetInstance());
    EXPECT_EQ(Value(last, "S", "theirs"), "kept");
    EXPECT_EQ(Value(last, "U", "mine"), "again");
}

// A writer waits while the lock is held and goes on once it is released.
TEST_F(GPrefFileModuleTest, AWriterWaitsForTheLock)
{
    const GPathName path = Path("Velmora.uprefs");
    GPrefSharedFileModule module(path, GUnicodeEncoding::GetInstance());
    module.Set(GBuffer("S"), GBuffer("k"), U8("v"));
    GPathName lockPath;
    module.GetLockPath(lockPath);
    // Long enough that a slow machine does not turn the wait into a timeout.
    GPrefSharedFileModule::SetLockWaitLimit(60000);

    LockHolder holder(lockPath, 1);
    ASSERT_TRUE(holder.IsLocked());
    // ThrownMessageID gives 0 when nothing is thrown, so the start value must be something else to
    // show that the writer ran.
    int result = -1;
    std::thread writer([&] { result = ThrownMessageID([&] { module.Flush(); }); });
    // The release may come before or after the writer's first try for the lock; in both cases
    // Flush has to end without an error.
    holder.Release();
    // The join must come before result and the module are looked at, as the writer thread changes
    // both.
    writer.join();
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(module.IsDirty());
    GPrefSharedFileModule back(path, GUnicodeEncoding::GetInstance());
    EXPECT_EQ(Value(back, "S", "k"), "v");
}
