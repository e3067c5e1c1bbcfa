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

    // Read-only views of the cache for diagnostics and tests. Sizes are
    // rounded as Allocate rounds them.
    int GetChunkCount(uint64_t size);
    int GetCachedBlockCount(uint64_t size);
    bool HasAllocationCursor(uint64_t size);
    bool HasFreeCursor(uint64_t size);
    int32_t GetFreeCounter();
    bool HoldsReserve();

private:
    GAllocator();
    GAllocator(const GAllocator&) = delete;
    GAllocator& operator=(const GAllocator&) = delete;

    static void NewHandler();
    static uint64_t RoundUp(uint64_t size) { return (size + 7) & ~uint64_t(7); }

    void* TakeFromClass(SizeClass& sizeClass);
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
};
