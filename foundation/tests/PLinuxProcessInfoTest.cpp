// Process facts read from /proc, checked against real child processes of the
// test.

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "foundation/startup/GBasicFramework.h"
#include "foundation/platform/linux/PLinuxProcessInfo.h"
#include "foundation/platform/GProcessInfo.h"
#include "foundation/text/GString.h"

namespace
{
// A forked child that renames its command and waits until told to end.
class NamedChild
{
public:
    // Both pipes are made before the fork so that parent and child share them. The constructor
    // returns only after the ready byte has arrived, and the child sends that byte after its prctl
    // call, so a caller can look the child up by its new name at once.
    explicit NamedChild(const char* commandName)
    {
        int ready[2];
        int stop[2];
        EXPECT_EQ(pipe2(ready, O_CLOEXEC), 0);
        EXPECT_EQ(pipe2(stop, O_CLOEXEC), 0);
        mPid = fork();
        if (mPid == 0)
        {
            prctl(PR_SET_NAME, commandName, 0, 0, 0);
            char c = 1;
            (void)!write(ready[1], &c, 1);
            // Ends when the parent closes its end of the stop pipe.
            close(stop[1]);
            (void)!read(stop[0], &c, 1);
            // _exit skips the exit handlers and static destructors copied from the parent, and
            // keeps the child from running on into the rest of the tests.
            _exit(0);
        }
        // With the parent's copy of ready[1] closed, the read below returns 0 instead of blocking
        // if the child dies before it reports.
        close(ready[1]);
        close(stop[0]);
        mStop = stop[1];
        char c = 0;
        EXPECT_EQ(read(ready[0], &c, 1), 1);
        close(ready[0]);
    }
    ~NamedChild() { End(); }

    // The pipe has to be closed before waitpid: the child sits in read until no write end is left,
    // so the reverse order would wait forever. Setting mPid to -1 makes a second call, such as the
    // destructor's after an explicit End, do nothing.
    void End()
    {
        if (mPid <= 0)
            return;
        close(mStop);
        int status = 0;
        waitpid(mPid, &status, 0);
        mPid = -1;
    }
    pid_t GetPid() const { return mPid; }

private:
    pid_t mPid = -1;
    int mStop = -1;
};

// Runs the foundation for the life of one test.
std::string OwnExecutableName()
{
    // readlink writes no terminating zero, so one byte is held back for it.
    char path[4096];
    ssize_t got = readlink("/proc/self/exe", path, sizeof path - 1);
    if (got <= 0)
        return std::string();
    path[got] = 0;
    std::string text(path);
    // "/usr/bin/tool" gives "tool". Without a slash rfind returns npos, and npos + 1 wraps to 0,
    // which keeps the whole text.
    return text.substr(text.rfind('/') + 1);
}

bool Contains(const GTable<int>& ids, int id)
{
    // Find gives an index, so 0 is a hit in the first place and -1 means absent.
    return ids.Find(id) >= 0;
}

bool ContainsName(const GTable<GString>& names, const char* name)
{
    return names.Find(GString(name)) >= 0;
}

// Reports its destruction through an int of the caller, which can still be read once the object is
// gone. The int is held by reference and must outlive the object.
class CountingProcessInfo : public PLinuxProcessInfo
{
public:
    explicit CountingProcessInfo(int& deletions) : mDeletions(deletions) {}
    ~CountingProcessInfo() override { ++mDeletions; }

private:
    int& mDeletions;
};
} // namespace

TEST(GProcessInfoTest, InstalledOnlyWhileTheFoundationRuns)
{
    EXPECT_EQ(GProcessInfo::GetInstance(), nullptr);
    {
        // The inner block ties the installed object to this variable: the instance is null before
        // the constructor and again after the destructor. The nested Initialize needs its own
        // Terminate, or the count would not reach zero at the end of the block.
        GBasicFramework foundation;
        GProcessInfo* info = GProcessInfo::GetInstance();
        ASSERT_NE(info, nullptr);
        EXPECT_NE(dynamic_cast<PLinuxProcessInfo*>(info), nullptr);
        // A nested start only counts; the object stays the same.
        GBasicFramework::Initialize();
        EXPECT_EQ(GProcessInfo::GetInstance(), info);
        GBasicFramework::Terminate();
        EXPECT_EQ(GProcessInfo::GetInstance(), info);
    }
    EXPECT_EQ(GProcessInfo::GetInstance(), nullptr);
}

TEST(GProcessInfoTest, SetInstanceDeletesThePreviousObject)
{
    int deletions = 0;
    GProcessInfo::SetInstance(new CountingProcessInfo(deletions));
    // SetInstance owns what it is given, so the first object is deleted here and the count goes
    // from 0 to 1.
    GProcessInfo::SetInstance(new CountingProcessInfo(deletions));
    EXPECT_EQ(deletions, 1);
    // Null uninstalls and deletes the second object. This also has to happen before the test
    // returns, because the object refers to the local count.
    GProcessInfo::SetInstance(nullptr);
    EXPECT_EQ(deletions, 2);
    EXPECT_EQ(GProcessInfo::GetInstance(), nullptr);
    GProcessInfo::SetInstance(nullptr);
    EXPECT_EQ(deletions, 2);
}

TEST(GProcessInfoTest, FindsItsOwnProcessByExecutableName)
{
    GBasicFramework foundation;
    GProcessInfo* info = GProcessInfo::GetInstance();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->GetCurrentProcessID(), getpid());

    std::string name = OwnExecutableName();
    // The kernel keeps only 15 characters of a command name. A shorter executable name would match
    // without showing that longer names are found too.
    ASSERT_GT(name.size(), 15u) << "the test relies on a long executable name";
    GTable<int> ids;
    ids.Append(-5); // emptied first
    // This process must be found with either value of the last argument.
    info->FindProcessIDs(GString(name.c_str()), ids, true);
    EXPECT_TRUE(Contains(ids, getpid()));
    EXPECT_EQ(ids.Find(-5), -1);
    info->FindProcessIDs(GString(name.c_str()), ids, false);
    EXPECT_TRUE(Contains(ids, getpid()));
}

TEST(GProcessInfoTest, CommandNamesCompareOverFifteenCharacters)
{
    GBasicFramework foundation;
    GProcessInfo* info = GProcessInfo::GetInstance();
    ASSERT_NE(info, nullptr);
    // The name has 22 characters, of which the kernel keeps the first 15, "qcabcdefghijklm".
    NamedChild child("qcabcdefghijklmnopqrst");

    struct Case
    {
        const char* mName;
        bool mFound;
    };
    const Case cases[] = {
        {"qcabcdefghijklm", true},        // exactly the 15 characters kept
        {"qcabcdefghijklmnopqrst", true}, // the full name given
        {"qcabcdefghijklmXYZ", true},     // differs only after 15 characters
        {"qcabcdefghijkl", false},        // one short
        {"qcabcdefghijklX", false},       {"", false},
    };
    for (const Case& c : cases)
    {
        GTable<int> ids;
        info->FindProcessIDs(GString(c.mName), ids, false);
        // Looks only for the child's ID, not for a number of hits, so other processes on the
        // machine cannot change the result.
        EXPECT_EQ(Contains(ids, child.GetPid()), c.mFound) << c.mName;
    }
}

TEST(GProcessInfoTest, ChildrenAndRunningState)
{
    GBasicFramework foundation;
    GProcessInfo* info = GProcessInfo::GetInstance();
    ASSERT_NE(info, nullptr);
    // Kept outside the block because the ID is still needed after the child object is gone. Its
    // destructor reaps the child, and until then even an ended process would keep its entry in
    // /proc.
    pid_t pid;
    {
        NamedChild child("qcChildProbe");
        pid = child.GetPid();
        EXPECT_TRUE(info->IsProcessRunning(pid));
        EXPECT_TRUE(info->IsProcessRunning(getpid()));
        GTable<int> children = info->GetChildProcessIDs(getpid());
        EXPECT_TRUE(Contains(children, pid));
        EXPECT_FALSE(Contains(children, getpid()));
        // The child has no children of its own.
        EXPECT_TRUE(info->GetChildProcessIDs(pid).IsEmpty());
    }
    // Reaped: gone from the table.
    EXPECT_FALSE(info->IsProcessRunning(pid));
    EXPECT_FALSE(Contains(info->GetChildProcessIDs(getpid()), pid));
    // Zero and negative numbers are not process IDs, but kill takes them as process groups or as
    // every process, so a bare kill probe could report them as running.
    EXPECT_FALSE(info->IsProcessRunning(0));
    EXPECT_FALSE(info->IsProcessRunning(-1));
    // The smallest int, written as a subtraction because 2147483648 does not fit an int. It also
    // has no positive counterpart in that type.
    EXPECT_FALSE(info->IsProcessRunning(-2147483647 - 1));
}

TEST(GProcessInfoTest, ProcessListNamesExecutablesAndFallsBackToCommandNames)
{
    GBasicFramework foundation;
    GProcessInfo* info = GProcessInfo::GetInstance();
    ASSERT_NE(info, nullptr);

    // A zombie has no readable executable: its command name stands in.
    pid_t zombie = fork();
    if (zombie == 0)
    {
        prctl(PR_SET_NAME, "qcZombieName", 0, 0, 0);
        _exit(0);
    }
    ASSERT_GT(zombie, 0);
    // Wait (bounded) until it has exited but is not reaped.
    siginfo_t si{};
    // WEXITED waits for the exit and WNOWAIT leaves the child unreaped. A plain waitpid would
    // remove the entry, and its name, before the list is read.
    ASSERT_EQ(waitid(P_PID, static_cast<id_t>(zombie), &si, WEXITED | WNOWAIT), 0);

    GTable<GString> names;
    // An entry that no process supplies, to show that the list is emptied before it is filled.
    names.Append(GString("stale"));
    info->GetProcessList(names, false);
    EXPECT_FALSE(ContainsName(names, "stale"));
    EXPECT_TRUE(ContainsName(names, OwnExecutableName().c_str()));
    EXPECT_TRUE(ContainsName(names, "qcZombieName"));

    GTable<GString> own;
    info->GetProcessList(own, true);
    EXPECT_TRUE(ContainsName(own, OwnExecutableName().c_str()));

    // Reaping comes last, since the zombie must stay in the table while the lists are read.
    waitpid(zombie, nullptr, 0);
}

TEST(GProcessInfoTest, ProcessTableRecordsParentAndUser)
{
    std::vector<PLinuxProcessInfo::ProcessRecord> records;
    ASSERT_TRUE(PLinuxProcessInfo::ReadProcessTable(records, true));
    // Without this flag an empty table would pass, as the loop would then check nothing.
    bool found = false;
    for (const auto& r : records)
    {
        EXPECT_EQ(r.mRealUserID, getuid());
        if (r.mID == getpid())
        {
            found = true;
            EXPECT_EQ(r.mParentID, getppid());
            EXPECT_LE(r.mCommandName.size(), 15u);
        }
    }
    EXPECT_TRUE(found);
    // substr(0, 1) of an empty path is empty rather than an error, so a failed lookup shows up as
    // a mismatch with "/".
    EXPECT_EQ(PLinuxProcessInfo::ReadExecutablePath(getpid()).substr(0, 1), "/");
    EXPECT_EQ(PLinuxProcessInfo::ReadExecutablePath(0), "");
}
