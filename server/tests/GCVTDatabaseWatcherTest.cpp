/*
 * Exercises the watcher in two ways. Some tests call ComparePass directly on their own thread:
 * ApplyWatchedDatabases takes a snapshot, the test changes files, and the pass reports the
 * differences and moves the snapshot on. Others start the background thread with
 * ApplyWatchSettings and wait for its effects. What the watcher needs from outside comes in
 * through Sources, where a simulated clock replaces waiting and stubs say whether clients are
 * connected or take over the planning. Files are compared by a digest of their content.
 */
#include "server/watcher/GCVTDatabaseWatcher.h"

#include "foundation/tests/support/DumpTestSupport.h"
#include "foundation/tests/support/FoundationTest.h"
#include "foundation/tests/support/ScratchFolder.h"
#include "foundation/tests/support/StringTestSupport.h"
#include "protocol/management/conversions/ManagementMessages.h"
#include "server/settings/GCVTSettingsManager.h"
#include "server/watcher/SettingsChangeForwarder.h"
#include "support/ContentDigest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using string_test::FromUtf8;
using string_test::Utf8;

namespace
{
void Write(const std::string& path, const std::string& text)
{
    // The temporary stream is closed at the end of the statement, so the content is on disk before
    // the next step looks at it.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

GTable<GPathName> Paths(const std::vector<std::string>& texts)
{
    GTable<GPathName> paths;
    for (const std::string& text : texts)
        paths.Append(GPathName(FromUtf8(text)));
    return paths;
}

// "relative path" or "relative path (deleted)", under the watched path.
std::set<std::string> Describe(const GCVTChangeTable& changes)
{
    std::set<std::string> out;
    for (const auto& [path, change] : changes)
    {
        const std::string full =
            Utf8(change.mWatchedPath.GetString()) + " | " + Utf8(change.mRelativePath.GetString());
        out.insert(change.mDeleted ? full + " (deleted)" : full);
    }
    return out;
}

// Waits for the condition, checking every 20 ms; false when the bound passed.
bool WaitFor(const std::function<bool()>& condition, std::chrono::seconds bound)
{
    // Uses the real clock and not the simulated one, since this limits how long a failing test may
    // take.
    const auto end = std::chrono::steady_clock::now() + bound;
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

class GCVTDatabaseWatcherTest : public FoundationTest
{
protected:
    GCVTDatabaseWatcher::Sources Sources()
    {
        GCVTDatabaseWatcher::Sources sources;
        sources.mDigest = &ContentDigest;
        sources.mHasConnectedClients = [] { return true; };
        sources.mClock = [this] { return Tick(); };
        return sources;
    }
    // The watcher's clock: a quarter second on at each reading, so the 2 s
    // between passes go by in a few milliseconds.
    static constexpr std::chrono::milliseconds kTick{250};
    // Each reading moves the time on, so a loop that keeps asking makes progress: the first gives
    // 250 ms and the eighth 2 s. The counter is atomic because the watcher's thread and the test's
    // may both use it.
    std::chrono::steady_clock::time_point Tick() { return At(mTicks.fetch_add(1) + 1); }
    // Gives the last time handed out without moving it on, so a test can look at the clock without
    // changing the waiting.
    std::chrono::steady_clock::time_point Now() const { return At(mTicks.load()); }
    static std::chrono::steady_clock::time_point At(int64_t ticks)
    {
        return std::chrono::steady_clock::time_point(ticks * kTick);
    }
    std::string Dir(const std::string& name)
    {
        const std::string path = mScratch / name;
        ::mkdir(path.c_str(), 0700);
        return path;
    }
    // Runs one comparison on the calling thread. It also brings the snapshot up to date, so a
    // second call reports only what changed after the first.
    GCVTChangeTable Pass(GCVTDatabaseWatcher& watcher)
    {
        GCVTChangeTable changes;
        watcher.ComparePass(changes);
        return changes;
    }

    ScratchFolder mScratch;
    std::atomic<int64_t> mTicks{0};
};

struct PassCase
{
    const char* name;
    std::vector<std::pair<std::string, std::string>> before;
    std::function<void(const std::string& dir)> between;
    std::set<std::string> expected; // relative paths, " (deleted)" for deletions
};

TEST_F(GCVTDatabaseWatcherTest, PassFindsWhatChangedSinceTheSnapshot)
{
    const std::vector<PassCase> cases = {
        {"nothing changed", {{"a.txt", "1"}}, [](const std::string&) {}, {}},
        {"modified twice",
         {{"a.txt", "1"}},
         [](const std::string& d)
         {
             // The watcher compares states and does not collect events, so two writes before a
             // pass give one change.
             Write(d + "/a.txt", "2");
             Write(d + "/a.txt", "33");
         },
         {"a.txt"}},
        {"same content rewritten",
         {{"a.txt", "1"}},
         [](const std::string& d) { Write(d + "/a.txt", "1"); },
         {}},
        {"moved",
         {{"a.txt", "1"}},
         [](const std::string& d) { std::rename((d + "/a.txt").c_str(), (d + "/b.txt").c_str()); },
         {"a.txt (deleted)", "b.txt"}},
        {"added and deleted",
         {},
         [](const std::string& d)
         {
             Write(d + "/c.txt", "x");
             std::remove((d + "/c.txt").c_str());
         },
         {}},
        {"added in a subfolder",
         {},
         [](const std::string& d)
         {
             ::mkdir((d + "/sub").c_str(), 0700);
             // The folder itself is not reported, only the file in it, with the subfolder as part
             // of its relative path.
             Write(d + "/sub/d.txt", "x");
         },
         {"sub/d.txt"}},
        {"hidden file", {}, [](const std::string& d) { Write(d + "/.hidden", "x"); }, {}},
        {"deleted",
         {{"a.txt", "1"}, {"k.txt", "2"}},
         [](const std::string& d) { std::remove((d + "/a.txt").c_str()); },
         {"a.txt (deleted)"}},
    };
    int number = 0;
    for (const PassCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        const std::string dir = Dir("case" + std::to_string(number++));
        for (const auto& [name, text] : test.before)
            Write(dir + "/" + name, text);
        GCVTDatabaseWatcher watcher(Sources());
        watcher.ApplyWatchedDatabases(Paths({dir}));
        test.between(dir);
        std::set<std::string> expected;
        for (const std::string& entry : test.expected)
            expected.insert(dir + " | " + entry);
        EXPECT_EQ(Describe(Pass(watcher)), expected);
        // What a pass found is in the snapshot: the next one finds nothing.
        EXPECT_TRUE(Pass(watcher).empty());
    }
}

TEST_F(GCVTDatabaseWatcherTest, UnreadableFileIsNoChangeUntilReadable)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    const std::string dir = Dir("p");
    Write(dir + "/a.txt", "1");
    GCVTDatabaseWatcher watcher(Sources());
    watcher.ApplyWatchedDatabases(Paths({dir}));
    // New content and no read permission at the same time: the watcher cannot compute a digest. It
    // must keep the old entry, because reporting a deletion would be wrong and taking over the new
    // state would lose the change.
    Write(dir + "/a.txt", "2");
    ::chmod((dir + "/a.txt").c_str(), 0);
    EXPECT_TRUE(Pass(watcher).empty());
    ::chmod((dir + "/a.txt").c_str(), 0600);
    EXPECT_EQ(Describe(Pass(watcher)), (std::set<std::string>{dir + " | a.txt"}));
}

TEST_F(GCVTDatabaseWatcherTest, KeptFolderKeepsItsSnapshotAndNewOnesStartFromTheirContent)
{
    const std::string kept = Dir("kept");
    const std::string added = Dir("added");
    const std::string dropped = Dir("dropped");
    Write(kept + "/a.txt", "1");
    Write(added + "/b.txt", "1");
    Write(dropped + "/c.txt", "1");
    GCVTDatabaseWatcher watcher(Sources());
    watcher.ApplyWatchedDatabases(Paths({kept, dropped}));
    Write(kept + "/a.txt", "2");
    Write(dropped + "/c.txt", "2");
    // kept stays in the list and keeps its old digest, so its change is still found. dropped
    // leaves the list and its change is forgotten; added gets a snapshot of the content it has
    // now.
    watcher.ApplyWatchedDatabases(Paths({kept, added}));
    EXPECT_EQ(Describe(Pass(watcher)), (std::set<std::string>{kept + " | a.txt"}));

    // A folder watched again starts from its content then.
    watcher.ApplyWatchedDatabases(Paths({kept, added, dropped}));
    EXPECT_TRUE(Pass(watcher).empty());
}

TEST_F(GCVTDatabaseWatcherTest, SinglePathReportsDeletionAndReturn)
{
    const std::string dir = Dir("single");
    const std::string file = dir + "/one.txt";
    Write(file, "1");
    GCVTDatabaseWatcher watcher(Sources());
    watcher.ApplyWatchedDatabases(Paths({file}));
    EXPECT_TRUE(Pass(watcher).empty());

    std::remove(file.c_str());
    GCVTChangeTable changes = Pass(watcher);
    EXPECT_EQ(Describe(changes), (std::set<std::string>{file + " | one.txt (deleted)"}));
    EXPECT_TRUE(Pass(watcher).empty());

    // The content is the same as before the deletion, yet it is a change: the earlier pass took
    // the file out of the snapshot.
    Write(file, "1");
    EXPECT_EQ(Describe(Pass(watcher)), (std::set<std::string>{file + " | one.txt"}));
}

TEST_F(GCVTDatabaseWatcherTest, PathsCompareExactlyAndUnusableOnesAreSkipped)
{
    // The two names differ only in case and must lead to separate folders, so the test depends on
    // a file system that keeps them apart.
    const std::string upper = Dir("Presets");
    const std::string lower = Dir("presets");
    Write(upper + "/a.txt", "1");
    Write(lower + "/a.txt", "1");
    GCVTDatabaseWatcher watcher(Sources());
    // The empty and the relative path stand first to show that skipping them does not stop the
    // paths after them from being watched.
    EXPECT_NO_THROW(watcher.ApplyWatchedDatabases(Paths({"", "relative/folder", upper, lower})));
    Write(lower + "/a.txt", "2");
    EXPECT_EQ(Describe(Pass(watcher)), (std::set<std::string>{lower + " | a.txt"}));
}

TEST(GCVTDatabaseWatcherInterval, MinutesAreClampedInSixtyFourBits)
{
    // Minutes become seconds, kept between 2 and 2147483647. 35791394 minutes are 2147483640
    // seconds and still fit; one minute more makes 2147483700, which would overflow 32 bits and is
    // capped.
    const std::vector<std::pair<int32_t, int64_t>> cases = {
        {0, 2},
        {-5, 2},
        {INT32_MIN, 2},
        {1, 60},
        {5, 300},
        {35791394, 2147483640},
        {35791395, 2147483647},
        {INT32_MAX, 2147483647},
    };
    for (const auto& [minutes, seconds] : cases)
        EXPECT_EQ(GCVTDatabaseWatcher::ClampInterval(minutes), seconds) << minutes;
}

std::vector<std::string> LinesWith(const std::string& file, const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(dumptest::ReadFile(file));
    for (std::string line; std::getline(in, line);)
    {
        if (line.find(text) != std::string::npos)
            out.push_back(line);
    }
    return out;
}

TEST_F(GCVTDatabaseWatcherTest, IntervalZeroWaitsTwoSecondsBetweenPasses)
{
    dumptest::DumpScope dump;
    const std::string log = mScratch / "dump.log";
    GDump::gDump.SetFilePath(GPathName(FromUtf8(log)));
    GDump::gDump.SetFileOutput(true);

    // Each pass asks for connected clients once: the clock's time then.
    std::mutex lock;
    std::vector<std::chrono::steady_clock::time_point> passes;
    GCVTDatabaseWatcher::Sources sources = Sources();
    sources.mHasConnectedClients = [&]
    {
        std::lock_guard<std::mutex> guard(lock);
        // Runs on the watcher's thread while the test reads the list, hence the mutex. Now() is
        // used because Tick() would itself shorten the wait being measured.
        passes.push_back(Now());
        return false;
    };
    GCVTDatabaseWatcher watcher(sources);
    watcher.ApplyWatchedDatabases(Paths({Dir("watched")}));
    watcher.ApplyWatchSettings(true, 0);
    EXPECT_EQ(watcher.GetIntervalSeconds(), 2);
    EXPECT_TRUE(watcher.IsRunning());
    ASSERT_TRUE(WaitFor(
        [&]
        {
            std::lock_guard<std::mutex> guard(lock);
            return passes.size() >= 3;
        },
        std::chrono::seconds(30)));
    // Ends the thread before it returns, so the list is complete and the stop line is written when
    // they are checked.
    watcher.ApplyWatchSettings(false, 0);
    EXPECT_FALSE(watcher.IsRunning());

    std::lock_guard<std::mutex> guard(lock);
    EXPECT_GE(passes[0] - At(0), std::chrono::seconds(2));
    for (std::size_t i = 1; i < passes.size(); ++i)
    {
        EXPECT_GE(passes[i] - passes[i - 1], std::chrono::seconds(2)) << i;
        // 2 s are eight ticks; at most one more reading of the clock may fall between two passes.
        EXPECT_LE(passes[i] - passes[i - 1], std::chrono::seconds(2) + kTick) << i;
    }
    EXPECT_EQ(LinesWith(log, " GCVTDatabaseWatcher::Run - start").size(), 1u);
    EXPECT_EQ(LinesWith(log, " GCVTDatabaseWatcher::Run - stop").size(), 1u);
}

TEST_F(GCVTDatabaseWatcherTest, NoConnectedClientLeavesTheDiskAlone)
{
    dumptest::DumpScope dump;
    const std::string log = mScratch / "dump.log";
    GDump::gDump.SetFilePath(GPathName(FromUtf8(log)));
    GDump::gDump.SetFileOutput(true);

    const std::string dir = Dir("watched");
    std::atomic<int> digests{0};
    GCVTDatabaseWatcher::Sources sources;
    sources.mDigest = [&](const GPathName& file, GBuffer& out)
    {
        ++digests;
        return ContentDigest(file, out);
    };
    sources.mHasConnectedClients = [] { return false; };
    sources.mClock = [this] { return Tick(); };
    GCVTDatabaseWatcher watcher(sources);
    // The folder is still empty here, so the snapshot needs no digest and the counter stays at
    // zero.
    watcher.ApplyWatchedDatabases(Paths({dir}));
    Write(dir + "/a.txt", "1");
    watcher.ApplyWatchSettings(true, 0);
    ASSERT_TRUE(
        WaitFor([&] { return LinesWith(log, "no connected users").size() >= 2; }, std::chrono::seconds(30)));
    watcher.ApplyWatchSettings(false, 0);
    // Has to come before the direct pass below, which does compute a digest for the new file.
    EXPECT_EQ(digests.load(), 0);
    // The change waits in the snapshot for the first pass with clients.
    EXPECT_EQ(Describe(Pass(watcher)), (std::set<std::string>{dir + " | a.txt"}));
}

TEST_F(GCVTDatabaseWatcherTest, PassHandsItsChangesToThePlanning)
{
    const std::string dir = Dir("watched");
    std::mutex lock;
    std::vector<std::set<std::string>> planned;
    GCVTDatabaseWatcher::Sources sources = Sources();
    sources.mPlanner = [&](GCVTDatabaseWatcher&, const GCVTChangeTable& changes)
    {
        std::lock_guard<std::mutex> guard(lock);
        planned.push_back(Describe(changes));
    };
    GCVTDatabaseWatcher watcher(sources);
    watcher.ApplyWatchedDatabases(Paths({dir}));
    // Written after the snapshot and before the thread starts, so the first pass already has a
    // change to hand over.
    Write(dir + "/a.txt", "1");
    watcher.ApplyWatchSettings(true, 0);
    ASSERT_TRUE(WaitFor(
        [&]
        {
            std::lock_guard<std::mutex> guard(lock);
            return !planned.empty();
        },
        std::chrono::seconds(30)));
    // The thread has ended once this returns, so planned can be read below without the mutex.
    watcher.ApplyWatchSettings(false, 0);
    EXPECT_EQ(planned.front(), (std::set<std::string>{dir + " | a.txt"}));
}

// The planning reads the groups through the settings manager; turning the
// watcher off through that manager must not wait for it under the lock.
TEST_F(GCVTDatabaseWatcherTest, DisablingEndsTheThreadEvenDuringPlanning)
{
    RegisterManagementMessages();
    const std::string dir = Dir("presets");
    std::atomic<GCVTSettingsManager*> manager{nullptr};
    std::atomic<bool> planning{false};
    GCVTDatabaseWatcher::Sources sources = Sources();
    sources.mPlanner = [&](GCVTDatabaseWatcher& watcher, const GCVTChangeTable&)
    {
        planning = true;
        // Keeps the planning busy until it is told to stop, so the disabling call meets it at
        // work. The limit ends the loop if the request never comes.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!watcher.IsStopRequested() && std::chrono::steady_clock::now() < end)
        {
            GCVTPreferences preferences;
            manager.load()->GetPreferences(preferences);
        }
    };
    // Outlives the forwarder and the manager of the inner block: the forwarder refers to the
    // watcher, and the manager reports changes to the forwarder.
    auto watcher = std::make_unique<GCVTDatabaseWatcher>(sources);
    {
        SettingsChangeForwarder forwarder(*watcher);
        GCVTSettingsManager settings(
            GPathName(FromUtf8(mScratch / "Quarlex Corvane/QuarlexCorvane_1.config")), &forwarder);
        manager = &settings;
        EXPECT_TRUE(watcher->IsRunning());
        // The configuration file does not exist yet, so these are the defaults: watching on, every
        // 5 minutes.
        EXPECT_EQ(watcher->GetIntervalSeconds(), 300);

        GCVTGroupInfo group{FromUtf8("Designers")};
        GTable<GString> folders;
        folders.Append(FromUtf8(dir));
        group.SetDatabasePaths(folders);
        GString id;
        // The new group's folder reaches the watcher through the forwarder and is snapshotted now;
        // a.txt has to be written afterwards to count as a change.
        settings.AddGroup(group, id);
        Write(dir + "/a.txt", "1");

        GCVTPreferences preferences;
        settings.GetPreferences(preferences);
        // Changes only the interval in the preferences just read, so the other settings stay as
        // they are; 0 minutes becomes the shortest wait of 2 s.
        preferences.mWatchDatabasesInterval = 0;
        settings.SetPreferences(preferences);
        ASSERT_TRUE(WaitFor([&] { return planning.load(); }, std::chrono::seconds(30)));

        preferences.mWatchDatabases = false;
        settings.SetPreferences(preferences);
        EXPECT_FALSE(watcher->IsRunning());
        // The stored interval is what was set, not what the watcher uses.
        GCVTPreferences stored;
        settings.GetPreferences(stored);
        EXPECT_EQ(stored.mWatchDatabasesInterval, 0);
        EXPECT_EQ(watcher->GetIntervalSeconds(), 2);
    }
}
} // namespace
