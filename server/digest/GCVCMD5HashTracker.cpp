/*
 * Answers digest requests from a table keyed by native path, and hashes a file again when its
 * stored size or time no longer matches. A reader thread first fills the table from the cache
 * file, and lookups and removals wait for it. A miss stores a new entry and schedules a save; a
 * writer thread then prunes vanished files, waits for changes to pause and writes the table. Once
 * loading is done, mMutex guards the table and the writer's schedule, while mStateMutex guards the
 * loaded and running flags; where both are held, mMutex is taken first.
 */
#include "server/digest/GCVCMD5HashTracker.h"

#include <algorithm>
#include <ctime>

#include "foundation/core/GHashTable.h"
#include "foundation/errors/GException.h"
#include "foundation/files/GAtomicFileOutStream.h"
#include "foundation/files/GFile.h"
#include "foundation/files/GFileInStream.h"
#include "foundation/files/GFileSystem.h"
#include "foundation/io/GBin2TextStream.h"
#include "foundation/io/GBufferedInStreamDecorator.h"
#include "foundation/io/GMemoryOutStream.h"
#include "foundation/io/GText2BinStream.h"
#include "foundation/io/HexBuffers.h"
#include "foundation/prefs/DictionaryText.h"
#include "foundation/text/GUTF8Encoding.h"
#include "server/digest/GCVCFileFacts.h"
#include "server/digest/MD5.h"

namespace
{
// These keys and the two words for the flag are the cache file's format: with one renamed,
// ReadBlock rejects the blocks already stored and their files are hashed again.
const char* const kPathKey = "Path";
const char* const kDateKey = "ModificationDate";
const char* const kValidKey = "Valid";
const char* const kHashKey = "Hash";
const char* const kTrue = "true";
const char* const kFalse = "false";

constexpr int kDigestLength = 16;
constexpr int kReadBufferSize = 1024;

// Drops the nanoseconds and works in UTC, so that a date made from a file's facts can equal one
// read back from the cache file.
GDateTime DateOfSeconds(long long seconds)
{
    const time_t time = static_cast<time_t>(seconds);
    tm record{};
    gmtime_r(&time, &record);
    return GDateTime(record, true);
}

bool IsHexDigest(const GBuffer& text)
{
    // Two hex digits for each byte: 16 bytes need exactly 32 characters, in either case.
    if (text.GetLength() != 2 * kDigestLength)
        return false;
    for (int i = 0; i < text.GetLength(); ++i)
    {
        const char c = text.GetData()[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    }
    return true;
}

// One block into entry; false for a missing or malformed block.
bool ReadBlock(GBin2TextStream& reader, GCVCMD5HashTracker::CacheEntry& entry)
{
    GHashTable<GBuffer, GString> block;
    if (!ReadDictionary(block, reader))
        return false;
    const GString* path = block.FindValue(GBuffer(kPathKey));
    const GString* date = block.FindValue(GBuffer(kDateKey));
    const GString* valid = block.FindValue(GBuffer(kValidKey));
    const GString* hash = block.FindValue(GBuffer(kHashKey));
    // All four keys are required, the hash too, even for an entry that has none: WriteBlock then
    // stores it as empty text.
    if (path == nullptr || date == nullptr || valid == nullptr || hash == nullptr)
        return false;

    entry.path.SetNativePath(*path);
    if (entry.path.IsEmpty() || !entry.path.IsAbsolute())
        return false;
    // A result of zero counts as a date that could not be parsed and rejects the block.
    if (entry.modificationDate.SetPDFDate(date->GetBytes(GUTF8Encoding::GetInstance())) == 0)
        return false;
    // The exact flag stays false here, so IsUnchanged compares this entry by its date alone.
    entry.dated = true;

    const GBuffer validText = valid->GetBytes(GUTF8Encoding::GetInstance());
    if (validText == GBuffer(kTrue))
        entry.valid = true;
    else if (validText == GBuffer(kFalse))
        entry.valid = false;
    else
        return false;

    const GBuffer hashText = hash->GetBytes(GUTF8Encoding::GetInstance());
    // The digits are checked before decoding, so a valid entry ends up with 16 bytes. An invalid
    // entry's text is not checked, and whatever it decodes to is discarded below.
    if (entry.valid && !IsHexDigest(hashText))
        return false;
    HexDecodeBuffer(hashText, entry.digest);
    if (!entry.valid)
        entry.digest = GBuffer();
    return true;
}

// Entries without a digest are written too: after a restart, a file that could not be hashed is
// still remembered as such until its date changes.
void WriteBlock(const GCVCMD5HashTracker::CacheEntry& entry, GText2BinStream& writer)
{
    GHashTable<GBuffer, GString> block;
    block.Set(GBuffer(kPathKey), entry.path.GetNativePath());
    block.Set(GBuffer(kDateKey), entry.modificationDate.GetPDFDate());
    block.Set(GBuffer(kValidKey), GString(entry.valid ? kTrue : kFalse));
    GBuffer hex;
    if (entry.valid)
        HexEncodeBuffer(entry.digest, hex);
    block.Set(GBuffer(kHashKey), GString(hex));
    WriteDictionary(block, writer);
}
} // namespace

// ---------------------------------------------------------------- tracker

GCVCMD5HashTracker::GCVCMD5HashTracker(const GPathName& cachePath, bool writeAtShutDown)
    : mCachePath(cachePath), mReader(*this), mWriter(*this, writeAtShutDown)
{
    // Started in the body, when all members exist; mWriter is declared after the thread and would
    // not yet be built if the initializer list started it.
    mReaderThread = std::thread([this] { mReader.Run(); });
}

GCVCMD5HashTracker::~GCVCMD5HashTracker()
{
    // The reader fills the table without mMutex, so it must have finished before anything below
    // looks at the table or the writer.
    WaitUntilLoaded();
    if (mReaderThread.joinable())
        mReaderThread.join();
    {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        // A pending save is made now, or dropped: the stop never waits out
        // the delay.
        if (mWriter.mWriteAtShutDown)
            mWriter.mSaveNow = true;
        else
            mWriter.mStopRequested = true;
        // With a save pending, the writer makes it or drops it according to the flag set above;
        // with none pending, its negative delay ends it. The mutex is released before the wait
        // below because the writer needs it to go on.
        mWriter.mWake.notify_all();
    }
    {
        std::unique_lock<std::mutex> state(mStateMutex);
        mStateChanged.wait(state, [this] { return !mWriter.mRunning; });
    }
    // A thread whose function has returned still counts as joinable, and destroying it unjoined
    // would terminate the process.
    if (mWriter.mThread.joinable())
        mWriter.mThread.join();
    // A change whose writer could not be started.
    if (mWriter.mWriteAtShutDown && mWriter.mDelay >= 0 && !mCachePath.IsEmpty())
        WriteCacheFile(SerializeEntries());
}

std::string GCVCMD5HashTracker::KeyOf(const GPathName& path)
{
    return path.GetNativeBytes();
}

void GCVCMD5HashTracker::WaitUntilLoaded()
{
    // Uses mStateMutex, not mMutex, and must come before any use of the table. The flag is never
    // cleared again, so later calls pass straight through.
    std::unique_lock<std::mutex> state(mStateMutex);
    mStateChanged.wait(state, [this] { return mLoaded; });
}

void GCVCMD5HashTracker::SetWriteDelay(uint32_t milliseconds)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    // Applies from the next change on; a save already scheduled keeps the delay it was given.
    mWriteDelay = milliseconds;
}

bool GCVCMD5HashTracker::IsUnchanged(const CacheEntry& entry, const GCVCFileFacts& facts)
{
    // An entry whose file could not be examined never matches, so the file is tried again at each
    // request.
    if (!entry.dated)
        return false;
    // Size and nanoseconds also catch a rewrite within the same second. An entry from the cache
    // file lacks them: a date of 10:00:05 matches any file time from 10:00:05.0 up to 10:00:06.
    if (entry.exact)
        return facts.mSize == entry.size && facts.mModifiedSeconds == entry.modifiedSeconds &&
               facts.mModifiedNanoseconds == entry.modifiedNanoseconds;
    return DateOfSeconds(facts.mModifiedSeconds) == entry.modificationDate;
}

// Never returns null. The result is undated when the file cannot be examined, dated but invalid
// when it cannot be hashed, and valid with its digest otherwise. GetHash stores all three, so a
// failed hash is not repeated while the file's facts stay the same.
std::shared_ptr<GCVCMD5HashTracker::CacheEntry> GCVCMD5HashTracker::MakeEntry(const GPathName& file,
                                                                              const ContentReader* read) const
{
    auto entry = std::make_shared<CacheEntry>();
    entry->path = file;
    GCVCFileFacts facts;
    // The facts are taken before the contents: if the file is written during hashing, its new time
    // or size differs from the entry and the next request hashes it again.
    if (!GCVCFileFacts::Read(file, facts))
        return entry;
    entry->dated = true;
    entry->exact = true;
    entry->size = facts.mSize;
    entry->modifiedSeconds = facts.mModifiedSeconds;
    entry->modifiedNanoseconds = facts.mModifiedNanoseconds;
    entry->modificationDate = DateOfSeconds(facts.mModifiedSeconds);
    // A FIFO or device could block the reader for ever, under the mutex.
    if (facts.mKind != GCVCFileFacts::kRegularFile)
        return entry;
    if (read != nullptr)
    {
        MD5Context context;
        MD5Init(context);
        bool whole = false;
        try
        {
            // Each piece goes into the running digest, so the contents are not held in memory as a
            // whole. A false result or an exception leaves the entry invalid, since the digest
            // would cover just part of the file.
            whole = (*read)([&](const char* data, size_t length) { MD5Update(context, data, length); });
        }
        catch (const GException&)
        {
            whole = false;
        }
        unsigned char digest[kDigestLength];
        MD5Final(digest, context);
        if (whole)
        {
            entry->digest = GBuffer(digest, kDigestLength);
            entry->valid = true;
        }
        return entry;
    }
    try
    {
        auto opened = std::make_shared<GFile>(file, false);
        // The kind was checked by path, and the path may lead to another item by now, so the
        // restriction is set before the file is opened.
        opened->SetRegularFilesOnly(true);
        opened->Open(GFile::kRead);
        GFileInStream stream(opened);
        entry->digest = MD5DigestOfStream(stream);
        // Reached when the whole stream was digested; an exception skips it and leaves the entry
        // invalid.
        entry->valid = true;
    }
    catch (const GException&)
    {
        entry->digest = GBuffer();
    }
    return entry;
}

bool GCVCMD5HashTracker::GetHash(const GPathName& file, GBuffer& digest)
{
    // Null facts make the shared lookup read them itself, and a null reader makes MakeEntry open
    // the file by its path.
    return GetHash(file, KeyOf(file), nullptr, nullptr, digest);
}

bool GCVCMD5HashTracker::GetHash(const GPathName& file, const std::string& nativePath,
                                 const GCVCFileFacts& facts, GBuffer& digest)
{
    return GetHash(file, nativePath, &facts, nullptr, digest);
}

bool GCVCMD5HashTracker::GetHash(const GPathName& file, const std::string& nativePath,
                                 const GCVCFileFacts& facts, const ContentReader& read, GBuffer& digest)
{
    return GetHash(file, nativePath, &facts, &read, digest);
}

// All public overloads end here. The digest is set on success alone, so callers must check the
// result.
bool GCVCMD5HashTracker::GetHash(const GPathName& file, const std::string& key, const GCVCFileFacts* facts,
                                 const ContentReader* read, GBuffer& digest)
{
    WaitUntilLoaded();
    // The key is the path's native form: empty or relative there too.
    if (key.empty() || key[0] != '/')
        return false;
    // Held while a file is hashed as well: two requests for one new file hash it once, the second
    // finding the entry, but requests for other files wait meanwhile.
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    auto found = mTable.find(key);
    // Used under the lock only: the table keeps it alive.
    const CacheEntry* entry = nullptr;
    GCVCFileFacts present;
    // The order matters: the entry is looked up first, and the file is examined here when there is
    // one to compare and the caller brought no facts. A file that can no longer be examined falls
    // through to MakeEntry, which replaces its entry with an undated one.
    if (found != mTable.end() && (facts != nullptr || GCVCFileFacts::ReadNative(key, present)) &&
        IsUnchanged(*found->second, facts != nullptr ? *facts : present))
    {
        entry = found->second.get();
    }
    else
    {
        std::shared_ptr<CacheEntry> made = MakeEntry(file, read);
        entry = made.get();
        // An undated entry in place of a saved one changes the file too:
        // the vanished file's block must go.
        const bool wasSaved = found != mTable.end() && found->second->dated;
        // The move hands ownership to the table; the raw pointer taken before still points to the
        // same entry.
        mTable[key] = std::move(made);
        if ((entry->dated || wasSaved) && !mCachePath.IsEmpty())
            ScheduleSave();
    }
    if (entry->valid)
        digest = entry->digest;
    return entry->valid;
}

void GCVCMD5HashTracker::Remove(const GPathName& file)
{
    // Without this wait, the reader could be filling the table during the removal, or bring the
    // entry back afterwards.
    WaitUntilLoaded();
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    if (file.IsEmpty())
        mTable.clear();
    else
        mTable.erase(KeyOf(file));
}

// Must be called with mMutex held and the table loaded, as GetHash does.
void GCVCMD5HashTracker::ScheduleSave()
{
    // Milliseconds become seconds, 5000 giving 5.0. A value of zero or more also marks a save as
    // pending; the writer sets it back to -1 when it takes the save on.
    mWriter.mDelay = mWriteDelay / 1000.0;
    mWriter.mChanged = std::chrono::steady_clock::now();
    // A writer that has decided to stop but not yet ended picks the change up.
    mWriter.mStopRequested = false;
    mWriter.mWake.notify_all();
    {
        std::lock_guard<std::mutex> state(mStateMutex);
        if (mWriter.mRunning)
            return;
    }
    // A new thread may not be assigned over one still joinable. The old one cleared mRunning while
    // holding mMutex, which this caller now holds, so it needs no further lock and the join cannot
    // deadlock.
    if (mWriter.mThread.joinable())
        mWriter.mThread.join();
    {
        std::lock_guard<std::mutex> state(mStateMutex);
        // Set before the thread exists, so that the destructor waits even for a writer that has
        // not begun to run.
        mWriter.mRunning = true;
    }
    try
    {
        mWriter.mThread = std::thread([this] { mWriter.Run(); });
    }
    catch (const std::exception&)
    {
        // No thread: the change is saved with the next one.
        std::lock_guard<std::mutex> state(mStateMutex);
        // Left true, it would make the destructor wait for ever. The delay stays set, which lets
        // the destructor write the change itself.
        mWriter.mRunning = false;
    }
}

void GCVCMD5HashTracker::ReadCacheBlocks(GBin2TextStream& reader,
                                         std::unordered_map<std::string, std::shared_ptr<CacheEntry>>& table)
{
    try
    {
        for (;;)
        {
            auto entry = std::make_shared<CacheEntry>();
            if (!ReadBlock(reader, *entry))
                return;
            // An existing key is left alone, which makes the first block of a path win. Entries
            // added before a malformed block or an exception stay in the table.
            table.emplace(KeyOf(entry->path), entry);
        }
    }
    catch (const GException&)
    {
        // A damaged file only means fewer stored digests.
    }
}

void GCVCMD5HashTracker::Load()
{
    // No cache file is a normal start: the table stays empty and fills as files are asked for.
    if (mCachePath.IsEmpty() || !GFileSystem::FileExistsNoThrow(mCachePath))
        return;
    try
    {
        GFileInStream file(mCachePath, GFileInStream::kWholeFile);
        GBufferedInStreamDecorator buffered(file, kReadBufferSize);
        GBin2TextStream reader(buffered, GUTF8Encoding::GetInstance());
        ReadCacheBlocks(reader, mTable);
    }
    catch (const GException&)
    {
    }
}

GBuffer GCVCMD5HashTracker::SerializeEntries() const
{
    // Pointers into the table, not copies: they hold as long as the caller keeps mMutex.
    std::vector<std::pair<const std::string*, const CacheEntry*>> entries;
    entries.reserve(mTable.size());
    for (const auto& [key, entry] : mTable)
        if (entry->dated)
            entries.emplace_back(&key, entry.get());
    // The key is the path's native form: sorted by it, an unchanged table
    // saves the same bytes.
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return *a.first < *b.first; });
    GBuffer data;
    try
    {
        GMemoryOutStream memory(data);
        GText2BinStream writer(memory, GUTF8Encoding::GetInstance(), false);
        for (const auto& [key, entry] : entries)
            WriteBlock(*entry, writer);
    }
    catch (const GException&)
    {
        // Tried again with the next scheduled save.
        data = GBuffer();
    }
    return data;
}

void GCVCMD5HashTracker::WriteCacheFile(const GBuffer& data) const
{
    // A buffer without data writes nothing and so leaves the existing cache file as it is.
    if (mCachePath.IsEmpty() || data.GetData() == nullptr)
        return;
    try
    {
        // A crash or a full disk leaves the old file or the new one. A link
        // planted in its place is replaced, never written through.
        GAtomicFileOutStream::WriteFile(mCachePath, data, GAtomicFileOutStream::kReplaceLink);
    }
    catch (const GException&)
    {
        // Tried again with the next scheduled save.
    }
}

// ---------------------------------------------------------------- threads

void GCVCMD5HashTracker::CacheReader::Run()
{
    mTracker.Load();
    std::lock_guard<std::mutex> state(mTracker.mStateMutex);
    // Set even when the cache file was missing or damaged, since every lookup waits for it.
    mTracker.mLoaded = true;
    mTracker.mStateChanged.notify_all();
}

// Works in three steps: copy the table under the mutex, examine the files without it, then erase
// under it again. It schedules no save, as the one that started the writer follows.
void GCVCMD5HashTracker::CacheWriter::Prune()
{
    std::vector<std::pair<std::string, std::shared_ptr<CacheEntry>>> entries;
    {
        std::lock_guard<std::recursive_mutex> lock(mTracker.mMutex);
        if (mPruned)
            return;
        // Kept in the tracker's one writer object, so later writer threads skip the pass.
        mPruned = true;
        entries.reserve(mTracker.mTable.size());
        // The shared pointers keep replaced entries alive, so the comparison below cannot mistake
        // a new entry for an old one at the same address.
        for (const auto& [key, entry] : mTracker.mTable)
            entries.emplace_back(key, entry);
    }
    // Looked at without the mutex, so that callers never wait for the pass.
    std::vector<size_t> vanished;
    for (size_t i = 0; i < entries.size(); ++i)
    {
        // An empty or relative path can only come from an edited file: such
        // an entry is dropped like a vanished file.
        const GPathName& path = entries[i].second->path;
        GCVCFileFacts facts;
        if (path.IsEmpty() || !path.IsAbsolute() || !GCVCFileFacts::Read(path, facts))
            vanished.push_back(i);
    }
    std::lock_guard<std::recursive_mutex> lock(mTracker.mMutex);
    for (const size_t i : vanished)
    {
        // An entry made anew meanwhile stands for a file that is back.
        auto found = mTracker.mTable.find(entries[i].first);
        // If GetHash replaced the entry during the pass, the pointers differ and the new entry
        // stays.
        if (found != mTracker.mTable.end() && found->second == entries[i].second)
            mTracker.mTable.erase(found);
    }
}

void GCVCMD5HashTracker::CacheWriter::Run()
{
    Prune();
    // The mutex must be held just once here: the wait below releases one level of a recursive
    // mutex, and a second would shut out all callers.
    std::unique_lock<std::recursive_mutex> lock(mTracker.mMutex);
    for (;;)
    {
        // Tested before the save, so a stop drops a pending one. After a save the delay is -1, and
        // the writer ends here unless a change came in meanwhile.
        if (mStopRequested || mDelay < 0)
        {
            // Cleared under the tracker's mutex, so that a change either sees
            // the writer running or starts a new one.
            std::lock_guard<std::mutex> state(mTracker.mStateMutex);
            mRunning = false;
            mTracker.mStateChanged.notify_all();
            return;
        }
        // Computed anew on each turn, because each change moves it: with a delay of 5 seconds,
        // changes at 0 and 3 seconds lead to one save at 8 seconds.
        const auto due = mChanged + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                        std::chrono::duration<double>(mDelay));
        if (!mSaveNow && std::chrono::steady_clock::now() < due)
        {
            // Releases the mutex while waiting. Whatever ends the wait, the loop checks the stop,
            // the delay and the due time again.
            mWake.wait_until(lock, due);
            continue;
        }
        // Reset before the mutex is released: a change made during the write sets it again, and
        // resetting it afterwards would lose that change.
        mDelay = -1;
        mSaveNow = false;
        const GBuffer data = mTracker.SerializeEntries();
        // Written without the mutex: a change meanwhile schedules the next
        // save, which this writer makes.
        lock.unlock();
        mTracker.WriteCacheFile(data);
        lock.lock();
    }
}
