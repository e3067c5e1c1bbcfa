/*
 * Finds new, changed and deleted files among watched folders and single paths by comparing content
 * digests with those kept from before. ApplyWatchedDatabases picks what is watched and takes the
 * first digests, while ApplyWatchSettings starts and stops the thread. That thread waits an
 * interval, lets ComparePass fill a change table and hands a non-empty table to the planner. The
 * records are updated as a change is entered, so the next pass does not tell it again.
 * mSettingsMutex guards starting and stopping, mWakeMutex the waiting, and mMutex the folder and
 * path records.
 */
#include "server/watcher/GCVTDatabaseWatcher.h"

#include "foundation/files/GFileSystem.h"
#include "foundation/files/GFileSystemIterator.h"
#include "foundation/files/GFileType.h"
#include "foundation/system/GDumpInserters.h"
#include "foundation/system/GDumpStream.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <sstream>

namespace
{
// Paths are compared by their exact text: on Linux two spellings are two
// files.
std::string KeyOf(const GPathName& path)
{
    std::ostringstream text;
    text << path.GetString();
    return text.str();
}

// One lock for the whole line: the stream locks per insertion only.
void Log(const char* text)
{
    std::lock_guard<std::recursive_mutex> line(GDump::gDump.GetMutex());
    GDump::gDump << GDump::TimeStamp << text << std::endl;
}

void Log(const char* text, const GPathName& path)
{
    std::lock_guard<std::recursive_mutex> line(GDump::gDump.GetMutex());
    GDump::gDump << GDump::TimeStamp << text << path.GetString() << std::endl;
}

// The kind's ID; 0 for a file of no known kind.
int32_t FileTypeOf(const GPathName& path)
{
    const GFileType* type = GFileSystem::GetFileType(path);
    return type != nullptr ? type->GetID() : 0;
}

bool IsUsablePath(const GPathName& path)
{
    return !path.GetString().IsEmpty() && path.IsAbsolute();
}
} // namespace

std::string GCVTDatabaseWatcher::PathKey(const GPathName& path)
{
    return KeyOf(path);
}

GCVTDatabaseWatcher::GCVTDatabaseWatcher(Sources sources) : mSources(std::move(sources)) {}

GCVTDatabaseWatcher::~GCVTDatabaseWatcher()
{
    std::lock_guard<std::mutex> settings(mSettingsMutex);
    StopThread();
}

int64_t GCVTDatabaseWatcher::ClampInterval(int32_t minutes)
{
    // Widened before multiplying: 40000000 minutes are 2400000000 seconds, more than an int32_t
    // holds. The clamp then brings the value into the allowed range.
    const int64_t seconds = static_cast<int64_t>(minutes) * 60;
    return std::clamp(seconds, kShortestIntervalSeconds, kLongestIntervalSeconds);
}

void GCVTDatabaseWatcher::ApplyWatchSettings(bool enabled, int32_t minutes)
{
    std::lock_guard<std::mutex> settings(mSettingsMutex);
    // Stored before the thread can start. A running thread reads it again at each step of its
    // wait, so a new interval needs no restart.
    mIntervalSeconds = ClampInterval(minutes);
    mEnabled = enabled;
    if (enabled && !mThread.joinable())
    {
        mStop = false;
        mRunning = true;
        mThread = std::thread([this] { Run(); });
    }
    else if (!enabled)
    {
        StopThread();
    }
}

// The caller holds mSettingsMutex and is not the watcher thread, which could not join itself.
// mStop is set under mWakeMutex so that the wake-up cannot fall between WaitInterval's check of
// the flag and its wait, where it would be missed.
void GCVTDatabaseWatcher::StopThread()
{
    if (!mThread.joinable())
        return;
    {
        std::lock_guard<std::mutex> wake(mWakeMutex);
        mStop = true;
    }
    mWake.notify_all();
    mThread.join();
    // Only the thread reads it; direct passes run whole again.
    mStop = false;
}

// False covers a missing callback, a file without a digest and an exception alike. Callers
// therefore ask separately whether the file still exists before they call it deleted.
bool GCVTDatabaseWatcher::Digest(const GPathName& file, GBuffer& outDigest)
{
    outDigest = GBuffer();
    try
    {
        return mSources.mDigest && mSources.mDigest(file, outDigest);
    }
    catch (...)
    {
        // A file the source cannot read has no digest.
        outDigest = GBuffer();
        return false;
    }
}

void GCVTDatabaseWatcher::ApplyWatchedDatabases(const GTable<GPathName>& paths)
{
    std::map<std::string, GPathName> folders;
    std::map<std::string, GPathName> singles;
    for (const GPathName& path : paths)
    {
        // Such a path would be resolved against the server's working folder.
        if (!IsUsablePath(path))
        {
            Log(" GCVTDatabaseWatcher - skipped preset path that is empty or not absolute: ", path);
            continue;
        }
        if (GFileSystem::FolderExistsNoThrow(path))
            folders.emplace(KeyOf(path), path);
        else
            singles.emplace(KeyOf(path), path);
    }

    std::lock_guard<std::recursive_mutex> lock(mMutex);
    std::erase_if(mFolders, [&](const auto& entry) { return !folders.contains(entry.first); });
    std::erase_if(mSinglePaths, [&](const auto& entry) { return !singles.contains(entry.first); });
    for (const auto& [key, folder] : folders)
    {
        // A folder already watched keeps its snapshot; a new baseline would swallow changes that
        // no pass has told yet.
        if (mFolders.contains(key))
            continue;
        FolderSnapshot& snapshot = mFolders[key];
        snapshot.mFolder = folder;
        Walk(snapshot, true);
    }
    for (const auto& [key, path] : singles)
    {
        if (mSinglePaths.contains(key))
            continue;
        PathRecord& record = mSinglePaths[key];
        record.mPath = path;
        if (Digest(path, record.mDigest))
            record.mFileType = FileTypeOf(path);
    }
}

// Adds only files the snapshot does not know yet. On a baseline walk a readable file gets its
// digest and type and counts as seen; otherwise both stay empty, and CompareFolder reports the
// file as changed. mFiles and mPaths get the same key together, which the lookup in CompareFolder
// relies on.
void GCVTDatabaseWatcher::Walk(FolderSnapshot& snapshot, bool baseline)
{
    try
    {
        for (GFileSystemIterator it(snapshot.mFolder, GFileSystemIterator::kFiles,
                                    GFileSystemIterator::kFolders);
             it != GFileSystemIterator::GetEnd(); ++it)
        {
            const GPathName& file = *it.GetCurrent();
            const std::string key = KeyOf(file);
            if (snapshot.mFiles.contains(key))
                continue;
            FileRecord record;
            record.mRelativePath = file.GetRelativePath(snapshot.mFolder);
            if (baseline && Digest(file, record.mDigest))
                record.mFileType = FileTypeOf(file);
            snapshot.mFiles.emplace(key, std::move(record));
            snapshot.mPaths.emplace(key, file);
        }
    }
    catch (...)
    {
        // The rest of this folder waits for the next pass.
        Log(" GCVTDatabaseWatcher - walk ended early in ", snapshot.mFolder);
    }
}

void GCVTDatabaseWatcher::ComparePass(GCVTChangeTable& ioChanges)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    for (auto& entry : mFolders)
    {
        if (mStop)
            return;
        CompareFolder(entry.second, ioChanges);
    }
    for (auto& entry : mSinglePaths)
    {
        if (mStop)
            return;
        ComparePath(entry.second, ioChanges);
    }
}

void GCVTDatabaseWatcher::CompareFolder(FolderSnapshot& snapshot, GCVTChangeTable& ioChanges)
{
    Walk(snapshot, false);
    for (auto it = snapshot.mFiles.begin(); it != snapshot.mFiles.end();)
    {
        if (mStop)
            return;
        const GPathName& file = snapshot.mPaths.at(it->first);
        FileRecord& record = it->second;
        GBuffer digest;
        if (Digest(file, digest))
        {
            // The type check is needed for a new file whose digest equals the empty one in its
            // record; the digests alone would show no change.
            if (!(digest == record.mDigest) || !record.mFileType)
            {
                record.mDigest = digest;
                record.mFileType = FileTypeOf(file);
                ioChanges[it->first] =
                    GCVTFileChange{snapshot.mFolder, record.mRelativePath, *record.mFileType, false};
                Log(" GCVTDatabaseWatcher::Run: change found to ", file);
            }
            ++it;
            continue;
        }
        // A missing digest is no proof of deletion. A file that is there but unreadable keeps its
        // old record, so if it becomes readable again with the same content, nothing is reported.
        if (record.mFileType && !GFileSystem::FileExistsNoThrow(file))
        {
            Log(" GCVTDatabaseWatcher::Run: delete found of ", file);
            // Entered before the erasures because file and record refer into the two maps; the
            // mPaths entry goes first, since its key is read from the mFiles entry.
            ioChanges[it->first] =
                GCVTFileChange{snapshot.mFolder, record.mRelativePath, *record.mFileType, true};
            snapshot.mPaths.erase(it->first);
            it = snapshot.mFiles.erase(it);
            continue;
        }
        if (!record.mFileType && !GFileSystem::FileExistsNoThrow(file))
        {
            // Came and went between two passes: nothing to tell.
            snapshot.mPaths.erase(it->first);
            it = snapshot.mFiles.erase(it);
            continue;
        }
        ++it;
    }
}

// Unlike a file found in a folder, a deleted single path keeps its record, since the path stays on
// watch. Clearing its file type also keeps the next pass from reporting the deletion again.
void GCVTDatabaseWatcher::ComparePath(PathRecord& record, GCVTChangeTable& ioChanges)
{
    GBuffer digest;
    const bool found = Digest(record.mPath, digest);
    if (found && digest == record.mDigest && record.mFileType)
        return;
    const std::string key = KeyOf(record.mPath);
    if (found)
    {
        record.mDigest = digest;
        record.mFileType = FileTypeOf(record.mPath);
        ioChanges[key] =
            GCVTFileChange{record.mPath, GPathName(record.mPath.GetName()), *record.mFileType, false};
        Log(" GCVTDatabaseWatcher::Run: change found to ", record.mPath);
        return;
    }
    if (!record.mFileType || GFileSystem::FileExistsNoThrow(record.mPath))
        return; // never seen, or there but unreadable
    ioChanges[key] = GCVTFileChange{record.mPath, GPathName(record.mPath.GetName()), *record.mFileType, true};
    Log(" GCVTDatabaseWatcher::Run: delete found to ", record.mPath);
    // A file that comes back later is a change again.
    record.mDigest = GBuffer();
    record.mFileType.reset();
}

// The time gone is measured from one start, and the interval is read anew at each step. If it
// drops from 600 to 300 seconds when 400 have gone, left is -100 and the wait ends at the next
// look. wait_for gives up mWakeMutex while it sleeps, so StopThread can get in.
void GCVTDatabaseWatcher::WaitInterval()
{
    using Seconds = std::chrono::duration<double>;
    const auto now = [this]
    { return mSources.mClock ? mSources.mClock() : std::chrono::steady_clock::now(); };
    // A clock of the caller's own moves on its own pace: look at it often.
    const Seconds longestStep =
        mSources.mClock ? Seconds(std::chrono::milliseconds(5)) : Seconds(kWaitStepSeconds);
    const auto start = now();
    std::unique_lock<std::mutex> wake(mWakeMutex);
    while (!mStop)
    {
        const Seconds left = Seconds(static_cast<double>(mIntervalSeconds.load())) - (now() - start);
        if (left.count() <= 0)
            return;
        mWake.wait_for(wake, std::min(left, longestStep));
    }
}

void GCVTDatabaseWatcher::Run()
{
    Log(" GCVTDatabaseWatcher::Run - start");
    while (!mStop)
    {
        try
        {
            WaitInterval();
            if (mStop)
                break;
            bool watching = false;
            {
                std::lock_guard<std::recursive_mutex> lock(mMutex);
                watching = !mFolders.empty();
            }
            if (!watching)
            {
                Log(" GCVTDatabaseWatcher::Run - no databases on watch");
                continue;
            }
            // Asked before the snapshot lock: the tracker is never locked
            // under it.
            if (!mSources.mHasConnectedClients || !mSources.mHasConnectedClients())
            {
                // A skipped pass leaves the snapshots alone, so changes made meanwhile still show
                // in the next pass that runs.
                Log(" GCVTDatabaseWatcher::Run - no connected users");
                continue;
            }
            Log(" GCVTDatabaseWatcher::Run");
            GCVTChangeTable changes;
            ComparePass(changes);
            // ComparePass has released the snapshot lock by now, so a long planner run does not
            // hold up ApplyWatchedDatabases.
            if (!mStop && !changes.empty() && mSources.mPlanner)
                mSources.mPlanner(*this, changes);
        }
        catch (...)
        {
            // One failed pass must not end the watching.
            GDump::LogCurrentException("GCVTDatabaseWatcher::Run");
        }
    }
    Log(" GCVTDatabaseWatcher::Run - stop");
    mRunning = false;
}
