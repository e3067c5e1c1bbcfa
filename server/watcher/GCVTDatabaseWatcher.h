#pragma once

// Keeps a snapshot of every watched preset folder (and of every watched path
// that is not a folder) and compares it with the disk at a fixed interval on
// a thread of its own. What changed goes, as a change table, to the push
// planning. Content changes are told by digests from the digest source; the
// walk, the comparison and the waits are the watcher's own.
//
// The tools layer owns the server's watcher and hands it to the settings
// listener. Tests make their own instances and call the comparison pass
// directly.

#include "foundation/core/GBuffer.h"
#include "foundation/files/GPathName.h"
#include "foundation/core/GTable.h"
#include "server/core/GCVCActiveObject.h"
#include "server/core/GThreadPool.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

class GCVTConnectionTracker;
class GCVTSettingsManager;

// One changed file found by a comparison pass.
struct GCVTFileChange
{
    GPathName mWatchedPath;  // the watched folder, or the watched path itself
    GPathName mRelativePath; // relative to the watched folder; the name for a single path
    int32_t mFileType = 0;   // GFileType ID, 0 for a file of no known kind
    bool mDeleted = false;
};

// Full path (exact text) to its change; a later change of a path replaces an
// earlier one.
using GCVTChangeTable = std::map<std::string, GCVTFileChange>;

class GCVTDatabaseWatcher
{
public:
    // Where digests, the connected-client test and the push planning come
    // from. A digest source answers false when it has no digest (a file that
    // is missing or cannot be read).
    struct Sources
    {
        std::function<bool(const GPathName& file, GBuffer& outDigest)> mDigest;
        std::function<bool()> mHasConnectedClients;
        std::function<void(GCVTDatabaseWatcher& watcher, const GCVTChangeTable& changes)> mPlanner;
        // The time the waits between passes go by; empty: the steady clock.
        // With a clock of its own (tests), a wait looks at it every few
        // milliseconds instead of sleeping the interval out.
        std::function<std::chrono::steady_clock::time_point()> mClock;
    };

    static constexpr int32_t kDefaultIntervalSeconds = 300;
    // Shortest and longest time between two comparisons.
    static constexpr int64_t kShortestIntervalSeconds = 2;
    static constexpr int64_t kLongestIntervalSeconds = 2147483647;
    // A stop is seen after at most one such wait.
    static constexpr int kWaitStepSeconds = 2;

    explicit GCVTDatabaseWatcher(Sources sources);
    GCVTDatabaseWatcher(const GCVTDatabaseWatcher&) = delete;
    GCVTDatabaseWatcher& operator=(const GCVTDatabaseWatcher&) = delete;
    // Stops the thread first.
    virtual ~GCVTDatabaseWatcher();

    // Records the interval and whether to watch, and starts or stops the
    // thread to match; returns once it runs or has ended. Calls are taken one
    // at a time. Must not be called while holding a lock the planning takes.
    void ApplyWatchSettings(bool enabled, int32_t minutes);
    // Replaces the watched paths; paths kept keep their snapshot, new ones
    // start from their present content. Empty and relative paths are logged
    // and skipped.
    void ApplyWatchedDatabases(const GTable<GPathName>& paths);

    // One comparison pass over all snapshots; the changes found are added to
    // the table and taken into the snapshot.
    void ComparePass(GCVTChangeTable& ioChanges);

    bool IsRunning() const { return mRunning.load(); }
    bool IsStopRequested() const { return mStop.load(); }
    bool IsEnabled() const { return mEnabled.load(); }
    int64_t GetIntervalSeconds() const { return mIntervalSeconds.load(); }

    // The push planning after a pass: for every user with connected,
    // subscribed clients, the changes that concern him go in one changed-file
    // object on the executor; the users and their connections come from
    // the tracker, their groups from the settings. Runs on the watcher thread
    // without its mutex.
    static void ScanDatabases(GCVTDatabaseWatcher& watcher, const GCVTChangeTable& changes,
                              GCVTSettingsManager& settings, GCVTConnectionTracker& tracker,
                              GThreadPool<GCVCActiveObject*>& executor);

    // Minutes to seconds in 64 bits, kept within the shortest and longest
    // interval.
    static int64_t ClampInterval(int32_t minutes);
    // A path's exact text, the key of the snapshot and change tables.
    static std::string PathKey(const GPathName& path);

private:
    struct FileRecord
    {
        GPathName mRelativePath;
        std::optional<int32_t> mFileType; // none until compared
        GBuffer mDigest;                  // empty when there was none
    };
    struct FolderSnapshot
    {
        GPathName mFolder;
        std::map<std::string, FileRecord> mFiles; // by full path
        std::map<std::string, GPathName> mPaths;  // full path names, same keys
    };
    struct PathRecord
    {
        GPathName mPath;
        std::optional<int32_t> mFileType;
        GBuffer mDigest;
    };

    void Run();
    void StopThread();
    // Sleeps until the interval passed or a stop is asked.
    void WaitInterval();
    bool Digest(const GPathName& file, GBuffer& outDigest);
    // Adds every file of the folder that has no record yet; with a digest
    // for a baseline, without one (not compared) for a pass.
    void Walk(FolderSnapshot& snapshot, bool baseline);
    void CompareFolder(FolderSnapshot& snapshot, GCVTChangeTable& ioChanges);
    void ComparePath(PathRecord& record, GCVTChangeTable& ioChanges);

    Sources mSources;
    std::atomic<bool> mStop{false};
    std::atomic<bool> mRunning{false};
    std::atomic<int64_t> mIntervalSeconds{kDefaultIntervalSeconds};
    std::atomic<bool> mEnabled{true};

    // Guards both snapshot tables.
    std::recursive_mutex mMutex;
    std::map<std::string, FolderSnapshot> mFolders;
    std::map<std::string, PathRecord> mSinglePaths;

    // One settings change at a time.
    std::mutex mSettingsMutex;
    std::thread mThread;
    // Wakes the waits early when a stop is asked.
    std::mutex mWakeMutex;
    std::condition_variable mWake;
};
