/*
 * Tests one shared allocator that serves small requests from chunks split into equal blocks, keeps
 * freed middle-sized blocks on a free list per rounded size, and passes larger requests to the
 * heap. Because chunks, lists and the free counter outlive a single test, the structural tests
 * flush them first and then read the counts that their own calls produce. The threaded tests
 * follow blocks through per-thread caches back to the shared lists and chunks. The last group
 * calls the out-of-memory handler directly, then exhausts a child process for real.
 */
#include "foundation/core/GAllocator.h"
#include "foundation/core/GEmptyMessage.h"
#include "foundation/core/GFastAllocatable.h"
#include "foundation/core/GReceiver.h"
#include "foundation/errors/GException.h"
#include "foundation/errors/GMemoryException.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <fstream>
#include <mutex>
#include <new>
#include <random>
#include <thread>
#include <vector>

namespace
{
GAllocator& Alloc()
{
    return GAllocator::GetInstance();
}

#if defined(QC_ALLOCATOR_PASSTHROUGH)
// GTEST_SKIP returns from the function it stands in. Used in SetUp, it also keeps the test body
// from running.
#define SKIP_IF_PASSTHROUGH() GTEST_SKIP() << "the allocator hands every block to the heap in this build"
#else
#define SKIP_IF_PASSTHROUGH() static_cast<void>(0)
#endif

// Starts every structural test from empty lists and no completely free chunks.
class GAllocatorStructure : public ::testing::Test
{
protected:
    // In a pass-through build the macro returns before the flush. The argument -1 means no limit;
    // a chunk with a block still in use survives it, so a test that leaves blocks allocated
    // disturbs the chunk counts of later ones.
    void SetUp() override
    {
        SKIP_IF_PASSTHROUGH();
        Alloc().ReleaseCached(-1);
    }
};
} // namespace

TEST(GAllocator, BlocksAreUsableForEverySizeAndZeroIsSafe)
{
    // The sizes sit on both sides of each boundary: the rounding to 8, the step from chunks to
    // lists after 128, and the step from lists to the heap after 2048.
    const uint64_t sizes[] = {0, 1, 7, 8, 9, 127, 128, 129, 136, 2047, 2048, 2049, 100000};
    std::vector<std::pair<unsigned char*, uint64_t>> blocks;
    for (uint64_t size : sizes)
    {
        auto* block = static_cast<unsigned char*>(Alloc().Allocate(size));
        ASSERT_NE(block, nullptr) << size;
        // A zero-byte request still yields eight usable bytes, and the test writes them all.
        const uint64_t usable = size == 0 ? 8 : size;
        // Fills the block with the low byte of its size, for example 0x81 for 129 and 0xA0 for
        // 100000. The blocks stay allocated together until the check below, so overlapping ones
        // would overwrite each other's pattern.
        std::memset(block, static_cast<int>(size & 0xff), usable);
        blocks.emplace_back(block, size);
    }
    for (auto& [block, size] : blocks)
    {
        const uint64_t usable = size == 0 ? 8 : size;
        for (uint64_t i = 0; i < usable; ++i)
            ASSERT_EQ(block[i], static_cast<unsigned char>(size & 0xff)) << size;
    }
    // Two zero-byte requests are distinct blocks.
    void* a = Alloc().Allocate(0);
    void* b = Alloc().Allocate(0);
    EXPECT_NE(a, b);
    // Free takes the size from the caller, so the requested size, here 0, has to be passed again.
    Alloc().Free(a, 0);
    Alloc().Free(b, 0);
    for (auto& [block, size] : blocks)
        Alloc().Free(block, size);
}

TEST_F(GAllocatorStructure, SizeBoundariesPickClassListOrHeap)
{
    struct Case
    {
        uint64_t request;
        uint64_t listSize; // 0: not served by a free list
    };
    // A request is rounded up to a multiple of 8 before a list is chosen, so 129 lands on the 136
    // list. 128 still belongs to the chunks and 2049 is already past the last list.
    const Case cases[] = {{8, 0}, {128, 0}, {129, 136}, {136, 136}, {2040, 2040}, {2048, 2048}, {2049, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.request);
        // Each case starts from empty lists, which is why the count before it can be the constant
        // 0.
        Alloc().ReleaseCached(-1);
        const int cachedBefore = 0;
        void* block = Alloc().Allocate(c.request);
        Alloc().Free(block, c.request);
        if (c.listSize != 0)
        {
            EXPECT_EQ(Alloc().GetCachedBlockCount(c.listSize), cachedBefore + 1);
            // The cached block serves the next request that rounds to the same size.
            EXPECT_EQ(Alloc().Allocate(c.listSize), block);
            EXPECT_EQ(Alloc().GetCachedBlockCount(c.listSize), cachedBefore);
            Alloc().Free(block, c.listSize);
        }
        else if (c.request <= GAllocator::kMaxClassSize)
        {
            EXPECT_GE(Alloc().GetChunkCount(c.request), 1);
            EXPECT_EQ(Alloc().GetCachedBlockCount(136), 0);
        }
    }
    // 128 bytes never reach the 136 list; 2049 bytes never reach any list.
    Alloc().ReleaseCached(-1);
    void* big = Alloc().Allocate(2049);
    Alloc().Free(big, 2049);
    EXPECT_EQ(Alloc().GetCachedBlockCount(2048), 0);
    EXPECT_EQ(Alloc().GetChunkCount(2049), 0);
}

TEST_F(GAllocatorStructure, NewChunkHandsOutAscendingAddressesAndReusesLastFreed)
{
    // The address checks below need a fresh chunk; with an older one, the first blocks could come
    // from scattered holes.
    ASSERT_EQ(Alloc().GetChunkCount(48), 0);
    auto* first = static_cast<unsigned char*>(Alloc().Allocate(48));
    EXPECT_EQ(Alloc().GetChunkCount(48), 1);
    auto* second = static_cast<unsigned char*>(Alloc().Allocate(41)); // rounds to 48
    auto* third = static_cast<unsigned char*>(Alloc().Allocate(48));
    // A new chunk is handed out in order, with neighbouring blocks exactly one block size apart.
    EXPECT_EQ(second, first + 48);
    EXPECT_EQ(third, first + 96);

    Alloc().Free(second, 48);
    EXPECT_EQ(Alloc().Allocate(48), second);
    // Reuse runs newest first: third is freed, then first, so the next two allocations give first
    // and then third.
    Alloc().Free(third, 48);
    Alloc().Free(first, 48);
    EXPECT_EQ(Alloc().Allocate(48), first);
    EXPECT_EQ(Alloc().Allocate(48), third);

    for (auto* block : {first, second, third})
        Alloc().Free(block, 48);
    Alloc().ReleaseCached(-1);
    EXPECT_EQ(Alloc().GetChunkCount(48), 0);
}

TEST_F(GAllocatorStructure, ChunkHoldsCapacityBlocksBeforeANewOneIsMade)
{
    // 1 MiB / 120 = 8738 blocks; the 8739th opens a second chunk.
    constexpr int capacity = 8738;
    std::vector<void*> blocks;
    for (int i = 0; i < capacity; ++i)
        blocks.push_back(Alloc().Allocate(120));
    // 8738 blocks of 120 bytes take 1048560 of the 1048576 bytes. The 16 bytes left are too few
    // for another block.
    EXPECT_EQ(Alloc().GetChunkCount(120), 1);
    blocks.push_back(Alloc().Allocate(120));
    EXPECT_EQ(Alloc().GetChunkCount(120), 2);
    for (void* block : blocks)
        Alloc().Free(block, 120);
    Alloc().ReleaseCached(-1);
    EXPECT_EQ(Alloc().GetChunkCount(120), 0);
}

TEST_F(GAllocatorStructure, TrimReleasesAThousandLargestFirstThenChunks)
{
    std::vector<void*> small;
    std::vector<void*> large;
    // All blocks are allocated before the first one is freed. Freeing inside this loop would let
    // the next request reuse the cached block, and the lists would never grow to 600.
    for (int i = 0; i < 600; ++i)
    {
        small.push_back(Alloc().Allocate(200));
        large.push_back(Alloc().Allocate(1000));
    }
    // An emptied chunk is not released at once but waits for a trim, which gives the test a chunk
    // to watch.
    void* chunkBlock = Alloc().Allocate(40);
    Alloc().Free(chunkBlock, 40); // leaves one completely free chunk
    for (int i = 0; i < 600; ++i)
    {
        Alloc().Free(small[i], 200);
        Alloc().Free(large[i], 1000);
    }
    ASSERT_EQ(Alloc().GetCachedBlockCount(200), 600);
    ASSERT_EQ(Alloc().GetCachedBlockCount(1000), 600);
    ASSERT_EQ(Alloc().GetChunkCount(40), 1);

    // One trim releases up to 1000 list blocks, starting with the largest size: 600 of 1000 bytes,
    // then 400 of 200 bytes, which leaves 200. The limit is used up by then, so the free chunk
    // stays.
    Alloc().Trim();
    EXPECT_EQ(Alloc().GetCachedBlockCount(1000), 0);
    EXPECT_EQ(Alloc().GetCachedBlockCount(200), 200);
    EXPECT_EQ(Alloc().GetChunkCount(40), 1) << "chunks stay while list blocks were counted out";

    // Only 200 list blocks remain, so this trim gets past the lists and reaches the chunks.
    Alloc().Trim();
    EXPECT_EQ(Alloc().GetCachedBlockCount(200), 0);
    EXPECT_EQ(Alloc().GetChunkCount(40), 0);
    // Both cursors refer to a chunk of the class, so they must go when it is released; otherwise
    // the next call would follow a dangling pointer.
    EXPECT_FALSE(Alloc().HasAllocationCursor(40));
    EXPECT_FALSE(Alloc().HasFreeCursor(40));
}

TEST_F(GAllocatorStructure, ReleaseCachedWithCountStopsExactly)
{
    std::vector<void*> blocks;
    for (int i = 0; i < 10; ++i)
        blocks.push_back(Alloc().Allocate(300));
    for (void* block : blocks)
        Alloc().Free(block, 300);
    // A count is an exact limit: 3 of the 10 blocks go and 7 stay. Zero releases nothing, in
    // contrast to -1, which releases everything cached.
    Alloc().ReleaseCached(3);
    EXPECT_EQ(Alloc().GetCachedBlockCount(300), 7);
    Alloc().ReleaseCached(0);
    EXPECT_EQ(Alloc().GetCachedBlockCount(300), 7);
    Alloc().ReleaseCached(-1);
    EXPECT_EQ(Alloc().GetCachedBlockCount(300), 0);
}

TEST_F(GAllocatorStructure, FullReleaseNullsCursorsOnlyOfClassesThatLostAChunk)
{
    void* emptied = Alloc().Allocate(56);
    Alloc().Free(emptied, 56);
    // This block stays in use and keeps the 64-byte chunk alive through the release, while the
    // 56-byte chunk is completely free. The second block is freed so that the class also has a
    // free cursor.
    void* held = Alloc().Allocate(64);
    void* other = Alloc().Allocate(64);
    Alloc().Free(other, 64);
    ASSERT_TRUE(Alloc().HasAllocationCursor(56));
    ASSERT_TRUE(Alloc().HasFreeCursor(56));
    ASSERT_TRUE(Alloc().HasFreeCursor(64));

    Alloc().ReleaseCached(-1);
    EXPECT_EQ(Alloc().GetChunkCount(56), 0);
    EXPECT_FALSE(Alloc().HasAllocationCursor(56));
    EXPECT_FALSE(Alloc().HasFreeCursor(56));
    EXPECT_EQ(Alloc().GetChunkCount(64), 1);
    EXPECT_TRUE(Alloc().HasAllocationCursor(64));
    EXPECT_TRUE(Alloc().HasFreeCursor(64));
    // Returned last, so that a later flush can release the chunk.
    Alloc().Free(held, 64);
}

TEST_F(GAllocatorStructure, AfterFullReleaseTheNextAllocationWalksFromTheHead)
{
    // Fill one chunk of 128-byte blocks, then open a second one.
    std::vector<void*> older;
    // 8192 * 128 is exactly 1 MiB, so these blocks fill the chunk and the next request has to open
    // another.
    for (int i = 0; i < 8192; ++i)
        older.push_back(Alloc().Allocate(128));
    void* newer = Alloc().Allocate(128);
    ASSERT_EQ(Alloc().GetChunkCount(128), 2);

    // Makes one gap in the middle of the older chunk. After the release it is the only free place
    // in the class.
    void* hole = older[4000];
    Alloc().Free(hole, 128);
    Alloc().Free(newer, 128); // the newer chunk is now completely free
    Alloc().ReleaseCached(-1);
    EXPECT_EQ(Alloc().GetChunkCount(128), 1);
    EXPECT_FALSE(Alloc().HasAllocationCursor(128));

    // With the cursor gone, the allocator has to search the remaining chunks and find the gap
    // instead of opening a new chunk. The block is in use again afterwards, so the loop below
    // frees each entry of older exactly once.
    EXPECT_EQ(Alloc().Allocate(128), hole);
    for (void* block : older)
        Alloc().Free(block, 128);
}

TEST_F(GAllocatorStructure, NullFreeIsNotCounted)
{
    const int32_t before = Alloc().GetFreeCounter();
    // One size belongs to the chunks and the other to the heap; a null pointer must leave the
    // counter alone on both paths.
    Alloc().Free(nullptr, 16);
    Alloc().Free(nullptr, 5000);
    EXPECT_EQ(Alloc().GetFreeCounter(), before);
    void* block = Alloc().Allocate(16);
    Alloc().Free(block, 16);
    EXPECT_EQ(Alloc().GetFreeCounter(), before + 1);
}

TEST_F(GAllocatorStructure, TenMillionAndFirstFreeReleasesEverything)
{
    void* cached = Alloc().Allocate(400);
    Alloc().Free(cached, 400);
    // Earlier tests have already moved the shared counter, so the loop starts from its present
    // value in order to land exactly on the limit.
    const int32_t start = Alloc().GetFreeCounter();
    ASSERT_LT(start, GAllocator::kFullReleaseFrees);
    for (int32_t i = start; i < GAllocator::kFullReleaseFrees; ++i)
        Alloc().Free(Alloc().Allocate(16), 16);
    EXPECT_EQ(Alloc().GetFreeCounter(), GAllocator::kFullReleaseFrees);
    // Reaching the limit does not release anything yet; the block on the 400 list is still there.
    EXPECT_EQ(Alloc().GetCachedBlockCount(400), 1);

    // The first free beyond the limit resets the counter and releases lists and chunks. The chunk
    // of the block being freed goes too, so that block must be back in its chunk before the
    // release runs.
    Alloc().Free(Alloc().Allocate(16), 16);
    EXPECT_EQ(Alloc().GetFreeCounter(), 0);
    EXPECT_EQ(Alloc().GetCachedBlockCount(400), 0);
    EXPECT_EQ(Alloc().GetChunkCount(16), 0);
}

TEST(GAllocator, ThreadsAllocateAndFreeConcurrently)
{
    constexpr int threads = 8;
    std::vector<std::thread> workers;
    // Each thread writes its own element and the test reads them after the joins, so the counts
    // need no lock.
    std::vector<int> failures(threads, 0);
    for (int t = 0; t < threads; ++t)
    {
        workers.emplace_back(
            [t, &failures]
            {
                std::mt19937 random(static_cast<unsigned>(t) + 1);
                // Sizes up to 3000 mix chunk blocks, list blocks and heap blocks in each thread.
                std::uniform_int_distribution<uint64_t> sizeOf(1, 3000);
                std::vector<std::pair<unsigned char*, uint64_t>> live;
                for (int i = 0; i < 20000; ++i)
                {
                    // A random bit chooses between allocating and freeing, with at most 64 blocks
                    // held per thread. When the choice is to free and nothing is held, the round
                    // does nothing.
                    if (live.size() < 64 && (random() & 1))
                    {
                        uint64_t size = sizeOf(random);
                        auto* block = static_cast<unsigned char*>(Alloc().Allocate(size));
                        // Fills the block with the thread's own value, 1 to 8. A block handed to
                        // two threads at once would show the other thread's value when it is
                        // checked before the free.
                        std::memset(block, t + 1, size);
                        live.emplace_back(block, size);
                    }
                    else if (!live.empty())
                    {
                        auto [block, size] = live.back();
                        live.pop_back();
                        for (uint64_t k = 0; k < size; ++k)
                            if (block[k] != static_cast<unsigned char>(t + 1))
                                ++failures[t];
                        Alloc().Free(block, size);
                    }
                    // Thread 0 trims at rounds 0, 5000, 10000 and 15000, so memory is released
                    // while the other threads allocate and free.
                    if (t == 0 && i % 5000 == 0)
                        Alloc().Trim();
                }
                for (auto [block, size] : live)
                    Alloc().Free(block, size);
            });
    }
    for (auto& worker : workers)
        worker.join();
    for (int t = 0; t < threads; ++t)
        EXPECT_EQ(failures[t], 0) << "thread " << t << " saw its blocks overwritten";
}

TEST_F(GAllocatorStructure, BlockFreedByAnotherThreadGoesBackToItsChunk)
{
    std::vector<void*> blocks;
    for (int i = 0; i < 40; ++i)
        blocks.push_back(Alloc().Allocate(72));
    ASSERT_EQ(Alloc().GetChunkCount(72), 1);
    // Taken before the second thread starts, so the difference covers just that thread's frees.
    const int32_t freesBefore = Alloc().GetFreeCounter();

    std::thread other(
        [&blocks]
        {
            for (void* block : blocks)
                Alloc().Free(block, 72);
            // The freeing thread reuses what it freed, newest first.
            void* again = Alloc().Allocate(72);
            EXPECT_EQ(again, blocks.back());
            Alloc().Free(again, 72);
        });
    // The join has to come before the counts are read: a thread hands its cached blocks and its
    // free count back when it ends.
    other.join();

    // The other thread frees the 40 blocks and then the reused one, which makes 41.
    EXPECT_EQ(Alloc().GetFreeCounter(), freesBefore + 41) << "an ended thread's frees are counted";
    Alloc().ReleaseCached(-1);
    EXPECT_EQ(Alloc().GetChunkCount(72), 0) << "every block found its way back to the chunk";
}

namespace
{
// Frees its block when the thread's objects are destroyed, after the
// allocator's cache of that thread has already been handed back.
struct LateFree
{
    void* mBlock = nullptr;
    ~LateFree()
    {
        // In a thread that never sets the pointer, the main thread among them, the destructor does
        // nothing.
        if (mBlock != nullptr)
            Alloc().Free(mBlock, 300);
    }
};
// Each thread gets its own object, made when the thread first uses it. The moment of that first
// use decides the order of destruction.
thread_local LateFree tLateFree;
} // namespace

TEST_F(GAllocatorStructure, ThreadThatEndsHandsItsCacheBack)
{
    std::thread worker(
        []
        {
            // Thread-local objects are destroyed in reverse order of construction. Using this one
            // before the first allocation makes it older than the thread's cache, so its free
            // arrives after the cache is gone.
            tLateFree.mBlock = nullptr; // made before the thread's first allocation
            tLateFree.mBlock = Alloc().Allocate(300);
            std::vector<void*> blocks;
            for (int i = 0; i < 10; ++i)
            {
                blocks.push_back(Alloc().Allocate(300));
                blocks.push_back(Alloc().Allocate(88));
            }
            // The sizes follow the order in which the blocks were stored: even positions hold 300
            // bytes, odd ones 88. Free would put a block in the wrong place if given the other
            // size.
            for (size_t i = 0; i < blocks.size(); ++i)
                Alloc().Free(blocks[i], i % 2 == 0 ? 300 : 88);
        });
    worker.join();

    // Ten from the cache at thread end, one freed after it.
    EXPECT_EQ(Alloc().GetCachedBlockCount(300), 11);
    Alloc().ReleaseCached(-1);
    EXPECT_EQ(Alloc().GetCachedBlockCount(300), 0);
    // The chunk can be released only if all ten 88-byte blocks came back from the ended thread.
    EXPECT_EQ(Alloc().GetChunkCount(88), 0);
}

TEST_F(GAllocatorStructure, IdleTrimReachesAThreadThatKeepsRunning)
{
    std::mutex mutex;
    std::condition_variable changed;
    int step = 0; // 1: blocks cached, 2: call the allocator, 3: called, 4: end
    // Returns false after 30 seconds, so a thread that never answers makes the test fail instead
    // of hanging. A later step also satisfies the wait, because the test is for at least the
    // wanted step.
    auto waitFor = [&](int wanted)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(30), [&] { return step >= wanted; });
    };
    // The step changes under the mutex, so a waiter cannot miss the change between testing its
    // condition and going to sleep.
    auto advance = [&](int to)
    {
        std::lock_guard<std::mutex> lock(mutex);
        step = to;
        changed.notify_all();
    };

    std::thread worker(
        [&]
        {
            std::vector<void*> blocks;
            for (int i = 0; i < 20; ++i)
                blocks.push_back(Alloc().Allocate(104));
            // After this loop the 20 blocks lie in the worker's own cache, where the main thread
            // cannot take them directly.
            for (void* block : blocks)
                Alloc().Free(block, 104);
            advance(1);
            if (!waitFor(2))
                return;
            // Any allocator call would do here: it gives the worker the occasion to notice the
            // earlier trim and hand its cache back. The size differs from 104 so that the call
            // does not take one of the blocks being watched.
            Alloc().Free(Alloc().Allocate(400), 400);
            advance(3);
            // Keeps the worker alive while the counts are checked. If it ended earlier, the thread
            // end would return the cache and the test would pass without the trim having reached
            // it.
            waitFor(4);
        });
    ASSERT_TRUE(waitFor(1));
    // The idle-time trim runs on this thread; the worker's cache still holds
    // its blocks and goes back on the worker's next call.
    Alloc().Trim();
    advance(2);
    ASSERT_TRUE(waitFor(3));
    // The first trim could not release the worker's blocks. They have come back by now, so this
    // one finds the 104-byte chunk completely free and releases it.
    Alloc().Trim();
    EXPECT_EQ(Alloc().GetChunkCount(104), 0);
    EXPECT_EQ(Alloc().GetCachedBlockCount(400), 0);
    advance(4);
    worker.join();
}

TEST_F(GAllocatorStructure, BlocksPassedBetweenThreadsStayIntactAndAllReturn)
{
    constexpr int producers = 4;
    constexpr int consumers = 4;
    constexpr int perProducer = 20000;
    // The size travels with the block because the consumer needs it both for the pattern check and
    // for Free.
    struct Item
    {
        unsigned char* block;
        uint64_t size;
    };
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<Item> queue;
    // Counts the producers still running and is guarded by the mutex, like the queue.
    int producing = producers;
    std::vector<int> damaged(consumers, 0);

    std::vector<std::thread> threads;
    for (int p = 0; p < producers; ++p)
        threads.emplace_back(
            [&, p]
            {
                std::mt19937 random(static_cast<unsigned>(p) + 11);
                // The range reaches just past 2048, so chunk blocks, list blocks and a few heap
                // blocks all cross between threads.
                std::uniform_int_distribution<uint64_t> sizeOf(1, 2100);
                for (int i = 0; i < perProducer; ++i)
                {
                    const uint64_t size = sizeOf(random);
                    auto* block = static_cast<unsigned char*>(Alloc().Allocate(size));
                    std::memset(block, static_cast<int>(size & 0xFF), size);
                    // Taken after the block is allocated and filled, so the producers' allocator
                    // calls run in parallel instead of queueing on the test's mutex.
                    std::lock_guard<std::mutex> lock(mutex);
                    queue.push_back({block, size});
                    ready.notify_one();
                }
                std::lock_guard<std::mutex> lock(mutex);
                // Lowered under the lock and announced to all waiting consumers; with a single
                // wake-up the others could sleep on after the last item.
                --producing;
                ready.notify_all();
            });
    for (int c = 0; c < consumers; ++c)
        threads.emplace_back(
            [&, c]
            {
                for (;;)
                {
                    Item item;
                    {
                        std::unique_lock<std::mutex> lock(mutex);
                        // Wakes for an item or for the end of production.
                        ready.wait(lock, [&] { return !queue.empty() || producing == 0; });
                        // An empty queue at this point means that the producers have finished.
                        // Items still queued at that moment are taken first, so no block is left
                        // unfreed.
                        if (queue.empty())
                            return;
                        item = queue.front();
                        queue.pop_front();
                    }
                    // Runs after the inner scope has released the mutex, so checking and freeing
                    // happen in parallel with the other threads.
                    for (uint64_t k = 0; k < item.size; ++k)
                        if (item.block[k] != static_cast<unsigned char>(item.size & 0xFF))
                        {
                            // Counts damaged blocks, not bytes; the check stops at the first wrong
                            // byte.
                            ++damaged[c];
                            break;
                        }
                    Alloc().Free(item.block, item.size);
                }
            });
    for (auto& thread : threads)
        thread.join();

    for (int c = 0; c < consumers; ++c)
        EXPECT_EQ(damaged[c], 0) << "consumer " << c;
    // The threads have ended and returned their caches, so after a full release a remaining chunk
    // means that one of its blocks was lost. The loop checks each class size in steps of 8.
    Alloc().ReleaseCached(-1);
    for (uint64_t size = 8; size <= GAllocator::kMaxClassSize; size += 8)
        EXPECT_EQ(Alloc().GetChunkCount(size), 0) << size;
}

namespace
{
struct FastObject : GFastAllocatable
{
    explicit FastObject(int* destroyed) : mDestroyed(destroyed) {}
    // The destructor is virtual, so deleting through a base pointer destroys the derived object
    // and passes the derived size to the deallocation.
    ~FastObject() override { ++*mDestroyed; }
    // Points to a counter owned by the test, which has to outlive the object.
    int* mDestroyed;
};

struct LargerFastObject : FastObject
{
    using FastObject::FastObject;
    // Pushes the object past the largest chunk class, so its block goes to a free list, where the
    // count for its exact size can be checked.
    unsigned char mPayload[200] = {};
};
} // namespace

TEST(GFastAllocatable, ObjectsLiveInTheAllocatorAndReturnWithTheirOwnSize)
{
    int destroyed = 0;
    FastObject* object = new LargerFastObject(&destroyed);
    // Writes the last payload byte, which lies inside the block only if the derived size was
    // allocated.
    static_cast<LargerFastObject*>(object)->mPayload[199] = 7;
#if !defined(QC_ALLOCATOR_PASSTHROUGH)
    // Empties the lists while the object is still in use, so the count of 1 below can come only
    // from the delete.
    Alloc().ReleaseCached(-1);
    const uint64_t size = sizeof(LargerFastObject);
    ASSERT_GT(size, GAllocator::kMaxClassSize);
    delete object; // through the base: the most derived size must come back
    EXPECT_EQ(Alloc().GetCachedBlockCount(size), 1);
    FastObject* again = new LargerFastObject(&destroyed);
    EXPECT_EQ(again, object);
    delete again;
    EXPECT_EQ(destroyed, 2);
#else
    delete object;
    EXPECT_EQ(destroyed, 1);
#endif
}

TEST(GAllocatorNewHandler, GivesUpWithMemoryExceptionWhenNothingWasReleased)
{
    Alloc(); // installs the handler
    // The test calls the installed handler itself, as a failing operator new would, and so needs
    // no real shortage of memory.
    std::new_handler handler = std::get_new_handler();
    ASSERT_NE(handler, nullptr);
    ASSERT_TRUE(Alloc().HoldsReserve());
    for (int round = 0; round < 2; ++round)
    {
        try
        {
            handler();
            FAIL() << "the handler returned without released memory";
        }
        catch (const GMemoryException& e)
        {
            EXPECT_EQ(e.GetMessageID(), 2451);
            // This conversion compiles only because the exception derives from std::bad_alloc, so
            // code that catches the standard type catches it too.
            const std::bad_alloc& standard = e;
            EXPECT_NE(standard.what(), nullptr);
        }
        // The reserve went back to the heap, and the handler is not left
        // marked as running: the second round behaves the same.
        EXPECT_FALSE(Alloc().HoldsReserve());
    }
}

namespace
{
// Frees a stash of its own on the low-memory signal and reports it.
class StashReleaser : public GReceiver<GEmptyMessage>
{
public:
    // The member initializers run before this body, so the stash exists before the first signal
    // can arrive.
    StashReleaser() { Listen(GAllocator::kLowMemorySignal); }
    void Receive(int32_t, const GEmptyMessage&) override
    {
        ++mCalls;
        EXPECT_FALSE(Alloc().WasMemoryReleased()) << "the handler clears the flag before the signal";
        if (mStash != nullptr)
        {
            ::operator delete(mStash);
            mStash = nullptr;
            // Tells the handler that memory was freed, so it returns and the allocation is
            // retried. A second signal finds no stash and leaves the flag clear, and the handler
            // then throws.
            Alloc().SetMemoryReleased(true);
        }
    }
    void* mStash = ::operator new(1 << 20);
    int mCalls = 0;
};
} // namespace

TEST(GAllocatorNewHandler, RetriesWhenALowMemoryReceiverReleasedMemory)
{
    Alloc();
    std::new_handler handler = std::get_new_handler();
    ASSERT_NE(handler, nullptr);
    StashReleaser releaser;
    EXPECT_NO_THROW(handler()); // returns: the failed allocation is tried again
    EXPECT_EQ(releaser.mCalls, 1);
    EXPECT_TRUE(Alloc().HoldsReserve()) << "a new reserve is taken before the retry";
    // Nothing left to release: the next round gives up.
    EXPECT_THROW(handler(), GMemoryException);
    // The receiver is asked in the failing round as well; it just has nothing to give.
    EXPECT_EQ(releaser.mCalls, 2);
}

#if !defined(QC_ALLOCATOR_PASSTHROUGH)
namespace
{
// The first number in statm is the size of the process's address space in pages, so it is
// multiplied by the page size to give bytes.
uint64_t MappedBytes()
{
    std::ifstream statm("/proc/self/statm");
    uint64_t pages = 0;
    statm >> pages;
    return pages * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
}

// Runs in a child process with a limited address space: exhausts it through
// the allocator and reports the outcome as the exit code.
[[noreturn]] void ExhaustAddressSpace()
{
    struct rlimit limit;
    // Leaves 64 MiB above what the process has already mapped, so the limit does not depend on how
    // large the test program is.
    limit.rlim_cur = limit.rlim_max = MappedBytes() + (64u << 20);
    // Each way to fail has its own exit code, so the parent's report shows which step went wrong.
    // _exit ends the child without running exit handlers or static destructors.
    if (setrlimit(RLIMIT_AS, &limit) != 0)
        _exit(10);
    // The static array records the blocks without needing memory once the limit is reached. Its
    // 4096 entries of 1 MiB would make 4 GiB, far above the limit, so filling it means that the
    // limit had no effect.
    static void* blocks[4096];
    int taken = 0;
    try
    {
        while (taken < 4096)
            blocks[taken++] = Alloc().Allocate(1u << 20);
        _exit(11);
    }
    catch (const GException& e)
    {
        --taken;
        if (e.GetMessageID() != 2451 || dynamic_cast<const std::bad_alloc*>(&e) == nullptr)
            _exit(12);
    }
    catch (...)
    {
        _exit(13);
    }
    // Fewer than ten blocks would mean that the failure came too early for the 64 MiB allowed. The
    // handler must also have given up its reserve before throwing.
    if (taken < 10 || Alloc().HoldsReserve())
        _exit(14);
    for (int i = 0; i < taken; ++i)
        Alloc().Free(blocks[i], 1u << 20);
    // Memory is back: allocations work again.
    void* block = Alloc().Allocate(1u << 20);
    Alloc().Free(block, 1u << 20);
    _exit(0);
}
} // namespace

TEST(GAllocatorNewHandler, HeapExhaustionInAChildRaisesMemoryException)
{
    // In this style the child starts the test program afresh instead of continuing from a fork of
    // the present process, which could carry over locks held by other threads. The lowered limit
    // stays in the child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(ExhaustAddressSpace(), ::testing::ExitedWithCode(0), "");
}
#endif
