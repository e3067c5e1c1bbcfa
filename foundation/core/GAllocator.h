#pragma once

// The process-wide small-block allocator behind the foundation's value types.
//
// Blocks of 1..128 bytes come from 1 MiB chunks carved into equal blocks (one
// size class per multiple of 8); blocks of 129..2048 bytes are recycled
// through one free list per multiple of 8; larger blocks go straight to the
// heap. Blocks carry no header: the caller passes the size again to Free.
// Freed storage stays cached until Trim, a full release or memory exhaustion
// gives it back.
//
// In front of these shared pools each thread keeps a small cache of free
// blocks per size (8..2048 bytes), so that most requests take no lock. A
// thread hands blocks back to the pools when one of its lists grows past a
// bound, when it ends, and after Trim or a full release (on its next call into
// the allocator; the calling thread's own cache goes back at once). The
// diagnostic views below first hand back the calling thread's cache.
//
// With QC_ALLOCATOR_PASSTHROUGH defined (the sanitizer build) every block goes
// straight to the heap so that the sanitizers see each one.

#include <cstddef>
#include <cstdint>
#include <mutex>

class GAllocator
{
public:
    struct Chunk
    {
        unsigned char* mStorage;
        void* mFreeHead;
        uint64_t mBlockSize;
        int32_t mFreeCount;
        int32_t mCapacity;
        Chunk* mNext;
    };

    struct SizeClass
    {
        uint64_t mBlockSize;
        Chunk* mChunks; // newest first
        Chunk* mAllocCursor;
        Chunk* mFreeCursor;
    };

    static constexpr uint64_t kMaxClassSize = 128;
    static constexpr uint64_t kMaxListSize = 2048;
    static constexpr uint64_t kChunkBytes = 1048576;
    static constexpr uint64_t kReserveBytes = 10485760;
    static constexpr int32_t kFullReleaseFrees = 10000000;
    static constexpr int kTrimCount = 1000;
    static constexpr int kLowMemorySignal = 102;
    // Thread caches: at most this many bytes per thread; a thread adds its
    // frees to the shared counter at least every kFreeCountStep frees.
    static constexpr int64_t kThreadCacheBytes = 1024 * 1024;
    static constexpr int32_t kFreeCountStep = 4096;

    // The one instance, created on first use and never destroyed.
    static GAllocator& GetInstance();

    // A block of at least size bytes; never null (exhaustion surfaces as an
    // exception from the new-handler). A request of 0 bytes gets 8.
    void* Allocate(uint64_t size);
    // Gives back a block from Allocate. The size must round to the same class
    // or list as the size that was requested. A null block is ignored.
    void Free(void* block, uint64_t size);

    // Returns cached storage to the heap: at most count blocks of the free
    // lists, largest size first, or everything when count is -1. Completely
    // free chunks are given back only when the lists run empty first.
    void ReleaseCached(int count);
    void Trim();

    void SetMemoryReleased(bool released);
    bool WasMemoryReleased();

    ~GAllocator();

    // Views of the shared pools for diagnostics and tests, taken after the
    // calling thread has handed back its cache. Sizes are rounded as Allocate
    // rounds them. The free counter includes the frees that live threads have
    // not yet added to it.
    int GetChunkCount(uint64_t size);
    int GetCachedBlockCount(uint64_t size);
    bool HasAllocationCursor(uint64_t size);
    bool HasFreeCursor(uint64_t size);
    int32_t GetFreeCounter();
    bool HoldsReserve();

    struct ThreadCache;

private:
    GAllocator();
    GAllocator(const GAllocator&) = delete;
    GAllocator& operator=(const GAllocator&) = delete;

    // Thread-cache lists, one per multiple of 8 up to kMaxListSize.
    static constexpr uint64_t kBinCount = kMaxListSize / 8;

    static void NewHandler();
    static uint64_t RoundUp(uint64_t size) { return (size + 7) & ~uint64_t(7); }

    void* AllocateUncached(uint64_t size);
    void FreeUncached(void* block, uint64_t size);
    void* RefillCache(ThreadCache& cache, uint64_t index);
    void AfterCachedFree(ThreadCache& cache, uint64_t index);
    void RegisterCache(ThreadCache& cache);
    void EndCache(ThreadCache& cache);
    // The callers of these hold the mutex.
    void ReturnToPools(void* block, uint64_t size);
    void ReturnListToPools(void* head, uint64_t rounded);
    // Gives the blocks of one cache list beyond its newest keep back.
    void HandBackOlder(ThreadCache& cache, uint64_t index, int keep);
    void HandBackCache(ThreadCache& cache);
    void HandBackOwnCache();
    void CountFrees(ThreadCache& cache);
    void CountFree();
    void ReleaseEverything();

    // Up to count blocks of the cursor chunk (or the first chunk with free
    // blocks, or a new one) as a list in the chunk's order; sets taken.
    void* TakeBatchFromClass(SizeClass& sizeClass, int count, int& taken);
    void ReturnToClass(SizeClass& sizeClass, void* block);
    Chunk* CreateChunk(uint64_t blockSize);
    void ReleaseEmptyChunks();
    void TakeReserve();
    void GiveBackReserve();

    std::recursive_mutex mMutex;
    SizeClass* mClasses[kMaxClassSize + 1];
    void* mFreeLists[kMaxListSize + 1];
    bool mMemoryReleased;
    int32_t mFreeCounter;
    void* mReserve;
    void (*mPreviousHandler)();
    SizeClass mClassRecords[kMaxClassSize / 8];
    ThreadCache* mCaches; // live thread caches
};
