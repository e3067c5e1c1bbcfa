/*
 * Serves small blocks from a cache in each thread and passes requests above kMaxListSize to the
 * heap. Allocate and Free normally touch only the calling thread's tCache; RefillCache and
 * AfterCachedFree take mMutex to move batches between it and the shared pools, which are chunks
 * for small size classes and plain lists for larger sizes. ReleaseCached empties the pools and
 * advances gCacheEpoch, so that other threads return their blocks later; NewHandler calls it when
 * the heap fails. A block has no header, so Free must be given the size that was passed to
 * Allocate.
 */
#include "foundation/core/GAllocator.h"

#include "foundation/core/GChecks.h"
#include "foundation/core/GEmptyMessage.h"
#include "foundation/core/GSignal.h"
#include "foundation/errors/GMemoryException.h"

#include <algorithm>
#include <atomic>
#include <new>

namespace
{
// Counts entries into the new-handler: 1 when idle, 0 while it runs. A
// failing allocation inside the handler finds 0 and gives up at once.
std::atomic<int32_t> gHandlerEntries{1};

// Restores the counter on every way out of the handler, exceptions included.
struct HandlerEntry
{
    ~HandlerEntry() { gHandlerEntries.fetch_add(1); }
};

// Thread caches: a list of 8..128-byte blocks holds at most kClassBinBound
// blocks and is refilled kClassBatch at a time; a list of larger blocks holds
// at most kListBinBytes (but at least kListBinMinimum blocks).
constexpr int kClassBinBound = 128;
constexpr int kClassBatch = 32;
constexpr int kListBinBytes = 32768;
constexpr int kListBinMinimum = 16;

// The bound for each list, computed at compile time and indexed by size / 8. A list of 512-byte
// blocks would hold 32768 / 512 = 64; from 2048 bytes on the minimum of 16 applies. Entry 0 stays
// unused, since no request rounds to 0.
struct BinBounds
{
    int value[GAllocator::kMaxListSize / 8 + 1];
    constexpr BinBounds() : value()
    {
        for (uint64_t index = 1; index <= GAllocator::kMaxListSize / 8; ++index)
        {
            const uint64_t size = index * 8;
            const int bySize = static_cast<int>(kListBinBytes / size);
            value[index] = size <= GAllocator::kMaxClassSize ? kClassBinBound
                           : bySize > kListBinMinimum        ? bySize
                                                             : kListBinMinimum;
        }
    }
};
constexpr BinBounds kBinBounds{};

// A cache moves through these states in this order and never back. Only a live cache holds blocks.
enum CacheState : int32_t
{
    kCacheUnregistered = 0,
    kCacheLive = 1,
    kCacheEnded = 2
};

// Advanced by Trim and every full release: each thread hands its cache back
// on its next call when its copy differs.
std::atomic<uint32_t> gCacheEpoch{0};

inline uint64_t ZeroAsEight(uint64_t size)
{
    // Callers never ask for 0 bytes on purpose; an 8-byte block keeps such a
    // request and its matching Free safe.
    return size == 0 ? 8 : size;
}
} // namespace

// The instance is never deleted, so threads and static objects that end late can still free their
// blocks.
GAllocator& GAllocator::GetInstance()
{
    static GAllocator* const instance = new GAllocator;
    return *instance;
}

// A thread's cache: one list of free blocks per rounded size (index = size /
// 8), touched only by its own thread, so taking and giving blocks needs no
// lock. Trivially constructed and destroyed, so that reaching it costs no
// first-use check; a separate owner object hands it back when the thread ends.
struct GAllocator::ThreadCache
{
    // A stack of free blocks linked through their own first bytes, so the list needs no extra
    // memory. This is why a block must have room for a pointer.
    struct Bin
    {
        void* mHead = nullptr;
        int32_t mCount = 0;
    };

    // Index 0 is unused, hence the extra entry.
    Bin mBins[kBinCount + 1];
    // The rounded sizes of all blocks in all bins, checked against kThreadCacheBytes.
    int64_t mBytes = 0;
    // Frees not yet added to the shared counter; read by other threads for
    // GetFreeCounter, written only by the owner.
    std::atomic<int32_t> mFrees{0};
    // When mFrees reaches this number, AfterCachedFree moves the count to the shared counter.
    int32_t mFreeBudget = 0;
    // The value of gCacheEpoch that this cache last acted on.
    uint32_t mEpoch = 0;
    int32_t mState = kCacheUnregistered;
    // Links in the list that starts at mCaches; guarded by mMutex.
    ThreadCache* mNext = nullptr;
    ThreadCache* mPrevious = nullptr;

    // Stays unarmed in a thread that never registered its cache, and then its destructor does
    // nothing.
    struct Owner
    {
        bool mArmed = false;
        ~Owner();
    };
};

namespace
{
// Having no destructor, the cache can still be read after tCacheOwner is gone, when other
// thread-local objects free their blocks; mState then says that it has ended.
constinit thread_local GAllocator::ThreadCache tCache;
thread_local GAllocator::ThreadCache::Owner tCacheOwner;
} // namespace

GAllocator::ThreadCache::Owner::~Owner()
{
    if (mArmed)
        GAllocator::GetInstance().EndCache(tCache);
}

// mClasses is indexed by the block size itself, so only multiples of eight up to kMaxClassSize
// have an entry. Lookups must round the size up first.
GAllocator::GAllocator()
    : mMemoryReleased(false), mFreeCounter(0), mReserve(nullptr), mPreviousHandler(nullptr), mCaches(nullptr)
{
    for (auto& entry : mClasses)
        entry = nullptr;
    for (auto& head : mFreeLists)
        head = nullptr;
    for (uint64_t i = 0; i < kMaxClassSize / 8; ++i)
    {
        SizeClass& sizeClass = mClassRecords[i];
        sizeClass.mBlockSize = (i + 1) * 8;
        sizeClass.mChunks = nullptr;
        sizeClass.mAllocCursor = nullptr;
        sizeClass.mFreeCursor = nullptr;
        mClasses[sizeClass.mBlockSize] = &sizeClass;
    }
    TakeReserve();
    // Installed last, because NewHandler calls GetInstance, which must not be entered again while
    // the instance is being built.
    mPreviousHandler = std::set_new_handler(&GAllocator::NewHandler);
}

GAllocator::~GAllocator()
{
    ReleaseCached(-1);
    std::set_new_handler(mPreviousHandler);
    GiveBackReserve();
}

// Rounds up to a multiple of eight and pops a block from that bin: 20 bytes give index (20 + 7) >>
// 3 = 3, a 24-byte block. An empty bin or an outdated epoch leads to RefillCache.
void* GAllocator::Allocate(uint64_t size)
{
    size = ZeroAsEight(size);
#if defined(QC_ALLOCATOR_PASSTHROUGH)
    return ::operator new(size);
#else
    if (size <= kMaxListSize)
    {
        ThreadCache& cache = tCache;
        const uint64_t index = (size + 7) >> 3;
        ThreadCache::Bin& bin = cache.mBins[index];
        void* block = bin.mHead;
        // Relaxed order is enough: the blocks belong to this thread and the epoch publishes no
        // other data. Seeing a new value late only delays the hand-back.
        if (block != nullptr && cache.mEpoch == gCacheEpoch.load(std::memory_order_relaxed))
        {
            bin.mHead = *static_cast<void**>(block);
            --bin.mCount;
            cache.mBytes -= static_cast<int64_t>(index * 8);
            return block;
        }
        return RefillCache(cache, index);
    }
    return ::operator new(size);
#endif
}

void GAllocator::Free(void* block, uint64_t size)
{
    if (block == nullptr)
        return;
    size = ZeroAsEight(size);
#if defined(QC_ALLOCATOR_PASSTHROUGH)
    ::operator delete(block);
#else
    ThreadCache& cache = tCache;
    // The cache is either not registered yet or has ended; FreeUncached tells the two apart.
    if (cache.mState != kCacheLive)
    {
        FreeUncached(block, size);
        return;
    }
    // Only the owning thread writes this counter, so a plain load and store replace a costlier
    // atomic addition.
    const int32_t frees = cache.mFrees.load(std::memory_order_relaxed) + 1;
    cache.mFrees.store(frees, std::memory_order_relaxed);
    if (size > kMaxListSize)
    {
        ::operator delete(block);
        // Index 0 says that no bin has grown, only the count of frees.
        if (frees >= cache.mFreeBudget)
            AfterCachedFree(cache, 0);
        return;
    }
    // Must round exactly as Allocate does, or the block would land in a bin of another size.
    const uint64_t index = (size + 7) >> 3;
    ThreadCache::Bin& bin = cache.mBins[index];
    *static_cast<void**>(block) = bin.mHead;
    bin.mHead = block;
    ++bin.mCount;
    cache.mBytes += static_cast<int64_t>(index * 8);
    // Any one of four conditions calls for the lock: this bin is too long, all bins together hold
    // too much, the free budget is used up, or a release ran in the meantime.
    if (bin.mCount > kBinBounds.value[index] || cache.mBytes > kThreadCacheBytes ||
        frees >= cache.mFreeBudget || cache.mEpoch != gCacheEpoch.load(std::memory_order_relaxed))
        AfterCachedFree(cache, index);
#endif
}

// Returns one block of index * 8 bytes and puts the rest of the batch into the bin. The sources
// are tried in order: the pool, then the heap.
void* GAllocator::RefillCache(ThreadCache& cache, uint64_t index)
{
    if (cache.mState == kCacheUnregistered)
        RegisterCache(cache);
    const uint64_t rounded = index * 8;
    // Registration makes a new cache live, so this one has ended and must not collect blocks that
    // nobody would hand back.
    if (cache.mState != kCacheLive)
        return AllocateUncached(rounded);
    {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        const uint32_t epoch = gCacheEpoch.load(std::memory_order_relaxed);
        // Outdated blocks go back before the pool is asked, so this request can already be served
        // from them.
        if (cache.mEpoch != epoch)
        {
            HandBackCache(cache);
            cache.mEpoch = epoch;
        }
        ThreadCache::Bin& bin = cache.mBins[index];
        void* head = nullptr;
        int taken = 0;
        // A size class always yields a block, because it creates a chunk when it has none free. A
        // list of larger blocks can be empty.
        if (rounded <= kMaxClassSize)
        {
            head = TakeBatchFromClass(*mClasses[rounded], kClassBatch, taken);
        }
        else if (mFreeLists[rounded] != nullptr)
        {
            head = mFreeLists[rounded];
            void* last = head;
            taken = 1;
            // Takes at most half the bin's bound, which leaves room for frees before the bin
            // overflows. With a bound of 64 that is 32 blocks, or fewer if the list ends sooner.
            for (const int want = kBinBounds.value[index] / 2;
                 taken < want && *static_cast<void**>(last) != nullptr; ++taken)
                last = *static_cast<void**>(last);
            mFreeLists[rounded] = *static_cast<void**>(last);
            *static_cast<void**>(last) = nullptr;
        }
        if (head != nullptr)
        {
            // The first block serves this request, the rest wait in the cache
            // in the order the pool had them.
            void* rest = *static_cast<void**>(head);
            if (rest != nullptr)
            {
                void* last = rest;
                while (*static_cast<void**>(last) != nullptr)
                    last = *static_cast<void**>(last);
                *static_cast<void**>(last) = bin.mHead;
                bin.mHead = rest;
                bin.mCount += taken - 1;
                cache.mBytes += static_cast<int64_t>((taken - 1) * rounded);
            }
            return head;
        }
    }
    // An empty list: a new block from the heap, outside the lock.
    return ::operator new(rounded);
}

// The slow path of Free. At most one of the hand-back branches runs: an outdated epoch empties the
// whole cache, and halving all bins also brings an overlong one back within its bound.
void GAllocator::AfterCachedFree(ThreadCache& cache, uint64_t index)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    const uint32_t epoch = gCacheEpoch.load(std::memory_order_relaxed);
    if (cache.mEpoch != epoch)
    {
        // Trim or a full release ran since this thread's last call.
        HandBackCache(cache);
        cache.mEpoch = epoch;
    }
    else if (cache.mBytes > kThreadCacheBytes)
    {
        // Too much in all lists together: the older half of each goes back.
        for (uint64_t i = 1; i <= kBinCount; ++i)
            HandBackOlder(cache, i, cache.mBins[i].mCount / 2);
    }
    else if (index != 0 && cache.mBins[index].mCount > kBinBounds.value[index])
    {
        // Keep the most recently freed half; the older blocks go back.
        HandBackOlder(cache, index, kBinBounds.value[index] / 2);
    }
    // Done last, because CountFrees can start a full release, which empties this cache as well.
    if (cache.mFrees.load(std::memory_order_relaxed) >= cache.mFreeBudget)
        CountFrees(cache);
}

// Puts the cache at the front of mCaches, where GetFreeCounter finds it. The links go both ways,
// so EndCache can remove it without a search.
void GAllocator::RegisterCache(ThreadCache& cache)
{
    // Arms the owner, whose destructor hands the cache back at thread end.
    tCacheOwner.mArmed = true;
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    cache.mNext = mCaches;
    cache.mPrevious = nullptr;
    if (mCaches != nullptr)
        mCaches->mPrevious = &cache;
    mCaches = &cache;
    cache.mEpoch = gCacheEpoch.load(std::memory_order_relaxed);
    // The budget ends after kFreeCountStep frees, or sooner if fewer are left before a full
    // release. With mFreeCounter at kFullReleaseFrees it is 1, so the next free triggers the
    // release.
    cache.mFreeBudget = std::min(kFreeCountStep, kFullReleaseFrees + 1 - mFreeCounter);
    cache.mState = kCacheLive;
}

// Runs when the thread ends. The blocks and the uncounted frees move to the shared side first,
// since nothing else could reach them afterwards.
void GAllocator::EndCache(ThreadCache& cache)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    if (cache.mState != kCacheLive)
        return;
    HandBackCache(cache);
    CountFrees(cache);
    // The cache must leave the list now: its storage goes away with the thread, and GetFreeCounter
    // would follow a dangling pointer.
    if (cache.mPrevious != nullptr)
        cache.mPrevious->mNext = cache.mNext;
    else
        mCaches = cache.mNext;
    if (cache.mNext != nullptr)
        cache.mNext->mPrevious = cache.mPrevious;
    cache.mNext = cache.mPrevious = nullptr;
    // Blocks freed later on this thread (by other thread-local objects) go
    // straight to the pools.
    cache.mState = kCacheEnded;
}

// Serves threads whose cache has ended. It takes a single block and leaves nothing behind in the
// cache.
void* GAllocator::AllocateUncached(uint64_t size)
{
    if (size <= kMaxClassSize)
    {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        int taken = 0;
        return TakeBatchFromClass(*mClasses[RoundUp(size)], 1, taken);
    }
    if (size <= kMaxListSize)
    {
        const uint64_t rounded = RoundUp(size);
        {
            // The lock ends with this inner block, so the heap call below does not hold up other
            // threads.
            std::lock_guard<std::recursive_mutex> lock(mMutex);
            void* block = mFreeLists[rounded];
            if (block != nullptr)
            {
                mFreeLists[rounded] = *static_cast<void**>(block);
                return block;
            }
        }
        return ::operator new(rounded);
    }
    return ::operator new(size);
}

// A thread's first free registers its cache and calls Free again, which now finds it live, so the
// recursion is one level deep. After the cache has ended, the block goes to the pools and is
// counted in the shared counter directly.
void GAllocator::FreeUncached(void* block, uint64_t size)
{
    ThreadCache& cache = tCache;
    if (cache.mState == kCacheUnregistered)
    {
        RegisterCache(cache);
        Free(block, size);
        return;
    }
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    ReturnToPools(block, size);
    CountFree();
}

// The size alone decides where the block goes. The caller holds mMutex.
void GAllocator::ReturnToPools(void* block, uint64_t size)
{
    if (size <= kMaxClassSize)
    {
        ReturnToClass(*mClasses[RoundUp(size)], block);
    }
    else if (size <= kMaxListSize)
    {
        const uint64_t rounded = RoundUp(size);
        *static_cast<void**>(block) = mFreeLists[rounded];
        mFreeLists[rounded] = block;
    }
    else
    {
        ::operator delete(block);
    }
}

// Takes a null-terminated list of blocks that all have the same rounded size. The caller holds
// mMutex.
void GAllocator::ReturnListToPools(void* head, uint64_t rounded)
{
    if (head == nullptr)
        return;
    if (rounded <= kMaxClassSize)
    {
        // Pushed in reverse, so that the chunks hand the blocks out again in
        // the order the cache held them.
        void* reversed = nullptr;
        // A list A, B, C is turned into C, B, A. Pushing C first and A last leaves A at the head
        // again.
        while (head != nullptr)
        {
            void* next = *static_cast<void**>(head);
            *static_cast<void**>(head) = reversed;
            reversed = head;
            head = next;
        }
        while (reversed != nullptr)
        {
            void* next = *static_cast<void**>(reversed);
            ReturnToClass(*mClasses[rounded], reversed);
            reversed = next;
        }
        return;
    }
    // A list of larger blocks is joined in front of the shared one in a single step, once its tail
    // is found.
    void* last = head;
    while (*static_cast<void**>(last) != nullptr)
        last = *static_cast<void**>(last);
    *static_cast<void**>(last) = mFreeLists[rounded];
    mFreeLists[rounded] = head;
}

// Keeps the first blocks of the bin, which are the most recently freed, and hands back the rest.
// With 5 blocks and keep = 2, the list is cut after the second and three blocks go. The caller
// holds mMutex.
void GAllocator::HandBackOlder(ThreadCache& cache, uint64_t index, int keep)
{
    ThreadCache::Bin& bin = cache.mBins[index];
    if (bin.mCount <= keep)
        return;
    void* older = bin.mHead;
    if (keep > 0)
    {
        void* last = bin.mHead;
        for (int i = 1; i < keep; ++i)
            last = *static_cast<void**>(last);
        older = *static_cast<void**>(last);
        *static_cast<void**>(last) = nullptr;
    }
    else
    {
        bin.mHead = nullptr;
    }
    // Uses the old count, so it must come before mCount is overwritten.
    cache.mBytes -= static_cast<int64_t>(bin.mCount - keep) * static_cast<int64_t>(index * 8);
    bin.mCount = keep;
    ReturnListToPools(older, index * 8);
}

void GAllocator::HandBackCache(ThreadCache& cache)
{
    for (uint64_t index = 1; index <= kBinCount; ++index)
        HandBackOlder(cache, index, 0);
}

// Only a live cache holds blocks, so other states need nothing. Taking over the current epoch
// spares this thread a second hand-back on its next call. The caller holds mMutex.
void GAllocator::HandBackOwnCache()
{
#if !defined(QC_ALLOCATOR_PASSTHROUGH)
    ThreadCache& cache = tCache;
    if (cache.mState == kCacheLive)
    {
        HandBackCache(cache);
        cache.mEpoch = gCacheEpoch.load(std::memory_order_relaxed);
    }
#endif
}

// Moves the thread's frees to the shared counter and sets its next budget. Once the total exceeds
// kFullReleaseFrees, the counter restarts at 0 and everything cached is released.
void GAllocator::CountFrees(ThreadCache& cache)
{
    mFreeCounter += cache.mFrees.load(std::memory_order_relaxed);
    cache.mFrees.store(0, std::memory_order_relaxed);
    if (mFreeCounter > kFullReleaseFrees)
    {
        mFreeCounter = 0;
        ReleaseCached(-1);
    }
    // With one thread the budget runs out exactly at the free that must
    // release everything.
    cache.mFreeBudget = std::min(kFreeCountStep, kFullReleaseFrees + 1 - mFreeCounter);
}

void GAllocator::CountFree()
{
    // Compares the value before the increment, so the limit is the same as in CountFrees: free
    // number kFullReleaseFrees + 1 triggers the release.
    if (mFreeCounter++ >= kFullReleaseFrees)
    {
        mFreeCounter = 0;
        ReleaseCached(-1);
    }
}

// Detaches up to count blocks as a null-terminated list and never returns null. A batch comes from
// one chunk, so taken can be smaller: asked for 32 with 5 left, it gives 5. The caller holds
// mMutex.
void* GAllocator::TakeBatchFromClass(SizeClass& sizeClass, int count, int& taken)
{
    Chunk* chunk = sizeClass.mAllocCursor;
    // The cursor stays on the chunk that served last; the list is searched from the front only
    // when that chunk is used up.
    if (chunk == nullptr || chunk->mFreeCount == 0)
    {
        chunk = sizeClass.mChunks;
        while (chunk != nullptr && chunk->mFreeCount == 0)
            chunk = chunk->mNext;
        if (chunk == nullptr)
        {
            // CreateChunk can throw, and the class is then left without a cursor instead of one on
            // a full chunk.
            sizeClass.mAllocCursor = nullptr;
            chunk = CreateChunk(sizeClass.mBlockSize);
            // The list head is read only after CreateChunk has returned, because a failing
            // allocation in it runs the new-handler, which may delete chunks of this class.
            chunk->mNext = sizeClass.mChunks;
            sizeClass.mChunks = chunk;
        }
        sizeClass.mAllocCursor = chunk;
    }
    taken = std::min(count, chunk->mFreeCount);
    void* head = chunk->mFreeHead;
    void* last = head;
    for (int i = 1; i < taken; ++i)
        last = *static_cast<void**>(last);
    chunk->mFreeHead = *static_cast<void**>(last);
    *static_cast<void**>(last) = nullptr;
    chunk->mFreeCount -= taken;
    return head;
}

// Finds the chunk whose address range holds the block and pushes the block on its free list.
// Blocks freed from the same chunk in a row skip the walk through the list.
void GAllocator::ReturnToClass(SizeClass& sizeClass, void* block)
{
    auto* address = static_cast<unsigned char*>(block);
    auto contains = [address](const Chunk* chunk)
    { return chunk->mStorage <= address && address < chunk->mStorage + kChunkBytes; };

    Chunk* chunk = sizeClass.mFreeCursor;
    if (chunk == nullptr || !contains(chunk))
    {
        chunk = sizeClass.mChunks;
        while (chunk != nullptr)
        {
            // Moves along with the search, so it ends on the chunk that holds the block.
            sizeClass.mFreeCursor = chunk;
            if (contains(chunk))
                break;
            chunk = chunk->mNext;
        }
        // A block that no chunk of the class holds is a caller error.
        G_CHECK(chunk != nullptr);
        if (chunk == nullptr)
            return;
    }
    *static_cast<void**>(block) = chunk->mFreeHead;
    chunk->mFreeHead = block;
    ++chunk->mFreeCount;
}

// Allocates the storage and its record separately. Bytes left after the last whole block stay
// unused.
GAllocator::Chunk* GAllocator::CreateChunk(uint64_t blockSize)
{
    auto* storage = static_cast<unsigned char*>(::operator new(kChunkBytes));
    Chunk* chunk;
    // If the record cannot be allocated, the storage must be freed here, as nothing else refers to
    // it.
    try
    {
        chunk = new Chunk;
    }
    catch (...)
    {
        ::operator delete(storage);
        throw;
    }
    const auto capacity = static_cast<int32_t>(kChunkBytes / blockSize);
    chunk->mStorage = storage;
    chunk->mBlockSize = blockSize;
    chunk->mCapacity = capacity;
    chunk->mFreeCount = capacity;
    chunk->mNext = nullptr;
    // Thread the blocks in ascending order so the lowest address goes first.
    unsigned char* block = storage;
    // Stops one block early, because the last one ends the list with null. Three blocks get two
    // links.
    for (int32_t i = 0; i + 1 < capacity; ++i, block += blockSize)
        *reinterpret_cast<void**>(block) = block + blockSize;
    *reinterpret_cast<void**>(block) = nullptr;
    chunk->mFreeHead = storage;
    return chunk;
}

// A positive count limits how many list blocks go back to the heap, and reaching it leaves the
// chunks alone. A negative count releases everything that is free; 0 does nothing.
void GAllocator::ReleaseCached(int count)
{
    if (count == 0)
        return;
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    // Every thread gives back its cache: this one now, the others on their
    // next call.
    gCacheEpoch.fetch_add(1, std::memory_order_relaxed);
    // Comes before the lists are walked, so that this thread's own blocks are released too.
    HandBackOwnCache();
    int released = 0;
    // Largest blocks first. The test precedes the decrement, so the unsigned size runs from
    // kMaxListSize down to 0 without wrapping in the body.
    for (uint64_t size = kMaxListSize + 1; size-- > 0;)
    {
        while (void* block = mFreeLists[size])
        {
            mFreeLists[size] = *static_cast<void**>(block);
            ::operator delete(block);
            if (count > 0 && ++released == count)
                return;
        }
    }
    ReleaseEmptyChunks();
}

// Deletes chunks whose blocks are all back. Blocks waiting in a thread's cache count as handed
// out, so their chunk survives. The caller holds mMutex.
void GAllocator::ReleaseEmptyChunks()
{
    for (SizeClass& sizeClass : mClassRecords)
    {
        // Points at the link that leads to the current chunk, so the first chunk is removed like
        // any other.
        Chunk** link = &sizeClass.mChunks;
        while (Chunk* chunk = *link)
        {
            if (chunk->mFreeCount == chunk->mCapacity)
            {
                *link = chunk->mNext;
                ::operator delete(chunk->mStorage);
                delete chunk;
                // Either cursor may point at the chunk just deleted, so both are dropped; the next
                // call searches again.
                sizeClass.mAllocCursor = nullptr;
                sizeClass.mFreeCursor = nullptr;
            }
            else
            {
                link = &chunk->mNext;
            }
        }
    }
}

// ReleaseCached locks the same mutex again, which works because it is recursive. Chunks are
// released only if the lists run out before kTrimCount blocks.
void GAllocator::Trim()
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    ReleaseCached(kTrimCount);
}

// Set to true, this tells NewHandler that a retry is worthwhile.
void GAllocator::SetMemoryReleased(bool released)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    mMemoryReleased = released;
}

bool GAllocator::WasMemoryReleased()
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return mMemoryReleased;
}

// Allocates before locking. If a reserve is already held by then, the new one is freed again.
void GAllocator::TakeReserve()
{
    void* reserve = ::operator new(kReserveBytes);
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    if (mReserve == nullptr)
        mReserve = reserve;
    else
        ::operator delete(reserve);
}

void GAllocator::GiveBackReserve()
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    ::operator delete(mReserve);
    mReserve = nullptr;
}

// Called by operator new when the heap fails; returning makes it try again, throwing ends the
// request. It frees what it can and returns only if there is a reason to expect success.
void GAllocator::NewHandler()
{
    // fetch_sub returns the old value: the first entry sees 1 and goes on, a nested one sees 0,
    // restores the count and throws. The counter is shared, so a second thread that runs out at
    // the same time gives up too.
    if (gHandlerEntries.fetch_sub(1) <= 0)
    {
        gHandlerEntries.fetch_add(1);
        throw GMemoryException();
    }
    HandlerEntry entry;

    GAllocator& allocator = GetInstance();
    // The reserve goes first, so that the signal's receivers have some memory to work with.
    allocator.GiveBackReserve();
    // Cleared before the signal, so that only an answer to this signal counts.
    allocator.SetMemoryReleased(false);
    // Low-memory receivers may give back memory of their own and say so.
    GSignal<GEmptyMessage>::GetSignal(kLowMemorySignal).Send(GEmptyMessage());
    allocator.ReleaseCached(-1);

    bool retry = false;
    if (allocator.mPreviousHandler != nullptr)
    {
        try
        {
            // A normal return means that the previous handler wants a retry. Its bad_alloc only
            // means no, and the flag can still decide.
            allocator.mPreviousHandler();
            retry = true;
        }
        catch (const std::bad_alloc&)
        {
        }
    }
    // Without either sign of freed memory, returning could make operator new call this handler
    // forever.
    if (!retry && !allocator.WasMemoryReleased())
        throw GMemoryException();

    // Refills the reserve for the next shortage. If that fails, the nested handler call throws,
    // and the exception leaves through here.
    allocator.TakeReserve();
}

// Counts chunks whether or not they have free blocks. Sizes above kMaxClassSize have no chunks and
// give 0.
int GAllocator::GetChunkCount(uint64_t size)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    HandBackOwnCache();
    size = ZeroAsEight(size);
    if (size > kMaxClassSize)
        return 0;
    int count = 0;
    for (const Chunk* chunk = mClasses[RoundUp(size)]->mChunks; chunk != nullptr; chunk = chunk->mNext)
        ++count;
    return count;
}

// Counts the shared list after this thread's own blocks have joined it. Blocks in other threads'
// caches are not included.
int GAllocator::GetCachedBlockCount(uint64_t size)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    HandBackOwnCache();
    size = ZeroAsEight(size);
    if (size <= kMaxClassSize || size > kMaxListSize)
        return 0;
    int count = 0;
    for (void* block = mFreeLists[RoundUp(size)]; block != nullptr; block = *static_cast<void**>(block))
        ++count;
    return count;
}

bool GAllocator::HasAllocationCursor(uint64_t size)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    HandBackOwnCache();
    size = ZeroAsEight(size);
    // The size test comes first and keeps the index within mClasses.
    return size <= kMaxClassSize && mClasses[RoundUp(size)]->mAllocCursor != nullptr;
}

// Handing back the cache can itself set this cursor, so a block freed only into the cache shows up
// here as well.
bool GAllocator::HasFreeCursor(uint64_t size)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    HandBackOwnCache();
    size = ZeroAsEight(size);
    return size <= kMaxClassSize && mClasses[RoundUp(size)]->mFreeCursor != nullptr;
}

// Adds the frees that threads have not reported yet. Other threads may go on freeing during the
// walk, so the sum is exact only while they are idle.
int32_t GAllocator::GetFreeCounter()
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    int32_t counter = mFreeCounter;
    for (const ThreadCache* cache = mCaches; cache != nullptr; cache = cache->mNext)
        counter += cache->mFrees.load(std::memory_order_relaxed);
    return counter;
}

bool GAllocator::HoldsReserve()
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return mReserve != nullptr;
}
