#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "foundation/core/GBuffer.h"
#include "foundation/core/GDateTime.h"
#include "foundation/files/GPathName.h"

class GBin2TextStream;
struct GCVCFileFacts;

// The process-wide table from preset file to MD5 digest. A digest is reused
// while the file is unchanged, and the table persists itself in the cache
// file so that a restarted server does not hash every preset again.
//
// Paths are keys as they are: two paths that differ only in case are two
// files on Linux.
class GCVCMD5HashTracker
{
public:
    struct CacheEntry
    {
        GPathName path;
        GBuffer digest; // 16 bytes; empty when not computed
        GDateTime modificationDate;
        bool valid = false; // the digest was computed
        bool dated = false; // the modification date was read
        // Exact facts of the file when it was hashed in this process. Entries
        // from the cache file only know the date to the second.
        bool exact = false;
        long long size = 0;
        long long modifiedSeconds = 0;
        long modifiedNanoseconds = 0;
    };

    // Loads the cache file on a thread of its own.
    class CacheReader
    {
    public:
        explicit CacheReader(GCVCMD5HashTracker& tracker) : mTracker(tracker) {}
        void Run();

    private:
        GCVCMD5HashTracker& mTracker;
    };

    // Prunes entries of vanished files once per tracker, in one pass, then
    // saves the cache file once the write delay has passed without a change,
    // or at once when the tracker goes with the write-at-shut-down flag.
    class CacheWriter
    {
    public:
        CacheWriter(GCVCMD5HashTracker& tracker, bool writeAtShutDown)
            : mTracker(tracker), mWriteAtShutDown(writeAtShutDown)
        {
        }
        void Run();

    private:
        friend class GCVCMD5HashTracker;
        void Prune();

        GCVCMD5HashTracker& mTracker;
        bool mWriteAtShutDown;
        // The fields below change under the tracker's mutex only.
        double mDelay = -1;
        std::chrono::steady_clock::time_point mChanged;
        bool mPruned = false;
        bool mRunning = false;
        bool mStopRequested = false;
        bool mSaveNow = false;
        // Wakes the writer for a change, a stop or a save at once.
        std::condition_variable_any mWake;
        std::thread mThread;
    };

    // An empty cache path: nothing is loaded or saved.
    GCVCMD5HashTracker(const GPathName& cachePath, bool writeAtShutDown);
    GCVCMD5HashTracker(const GCVCMD5HashTracker&) = delete;
    GCVCMD5HashTracker& operator=(const GCVCMD5HashTracker&) = delete;
    // Waits for the loading; with the write-at-shut-down flag also for a
    // pending save, else the pending save is dropped.
    virtual ~GCVCMD5HashTracker();

    // True and the 16-byte digest when the file could be hashed; false (the
    // digest untouched) when not. Waits until the cache file is loaded.
    virtual bool GetHash(const GPathName& file, GBuffer& digest);
    // The same for a file whose native path the caller has at hand and whose
    // facts it has just read (links followed): they stand for its present
    // state, which saves reading it again when the digest is cached.
    bool GetHash(const GPathName& file, const std::string& nativePath, const GCVCFileFacts& facts,
                 GBuffer& digest);
    // Hands a file's bytes to the sink piece by piece; false when the file
    // cannot be read.
    using ContentReader = std::function<bool(const std::function<void(const char*, size_t)>& sink)>;
    // The same, the contents read through the reader: for a preset, from the
    // file opened once beneath its folder, so that what is hashed is what is
    // served, never the file a link swapped in leads to.
    bool GetHash(const GPathName& file, const std::string& nativePath, const GCVCFileFacts& facts,
                 const ContentReader& read, GBuffer& digest);
    // Forgets the file; an empty path forgets everything. Schedules no save.
    virtual void Remove(const GPathName& file);

    // Milliseconds between the last change and the save (5000).
    void SetWriteDelay(uint32_t milliseconds);

    // Reads the blocks of a cache file into entries, the first block of a path
    // winning; stops at the first malformed block. Every valid entry holds a
    // 16-byte digest and an absolute path.
    static void ReadCacheBlocks(GBin2TextStream& reader,
                                std::unordered_map<std::string, std::shared_ptr<CacheEntry>>& table);

private:
    void WaitUntilLoaded();
    void Load();
    // The cache file's text of the dated entries, made under the mutex.
    GBuffer SerializeEntries() const;
    // Writes the text; failures are left for the next save.
    void WriteCacheFile(const GBuffer& data) const;
    void ScheduleSave();
    std::shared_ptr<CacheEntry> MakeEntry(const GPathName& file, const ContentReader* read) const;
    bool GetHash(const GPathName& file, const std::string& key, const GCVCFileFacts* facts,
                 const ContentReader* read, GBuffer& digest);
    static bool IsUnchanged(const CacheEntry& entry, const GCVCFileFacts& facts);

    static std::string KeyOf(const GPathName& path);

    std::recursive_mutex mMutex;
    // Keyed by the path's bytes; saved in key order, so an unchanged table
    // saves the same bytes.
    std::unordered_map<std::string, std::shared_ptr<CacheEntry>> mTable;
    GPathName mCachePath;
    uint32_t mWriteDelay = 5000;

    std::mutex mStateMutex;
    std::condition_variable mStateChanged;
    bool mLoaded = false;

    CacheReader mReader;
    std::thread mReaderThread;
    CacheWriter mWriter;
};
