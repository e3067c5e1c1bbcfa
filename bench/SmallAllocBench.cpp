// Small blocks through the foundation's allocator against the C heap. Each
// iteration allocates a batch of blocks, writes one byte of each, and frees
// them newest first, as short-lived strings and tables do. The mixed pair
// keeps a pool of live blocks of random sizes (8 to 1024 bytes) and replaces
// a random one each step, so blocks are freed in random order.

#include "foundation/core/GAllocator.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

namespace
{
constexpr int kBatch = 32;

void SmallAllocOurs(benchmark::State& state)
{
    const auto size = static_cast<uint64_t>(state.range(0));
    GAllocator& allocator = GAllocator::GetInstance();
    void* blocks[kBatch];
    for (auto _ : state)
    {
        for (auto& block : blocks)
        {
            block = allocator.Allocate(size);
            *static_cast<char*>(block) = 1;
        }
        benchmark::ClobberMemory();
        for (int i = kBatch; i-- > 0;)
            allocator.Free(blocks[i], size);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void SmallAllocReference(benchmark::State& state)
{
    const auto size = static_cast<std::size_t>(state.range(0));
    void* blocks[kBatch];
    for (auto _ : state)
    {
        for (auto& block : blocks)
        {
            block = std::malloc(size);
            *static_cast<char*>(block) = 1;
        }
        benchmark::ClobberMemory();
        for (int i = kBatch; i-- > 0;)
            std::free(blocks[i]);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

constexpr int kLiveBlocks = 256;
constexpr int kSteps = 4096;

// The same sequence of sizes and slots on both sides (seeded per thread).
struct MixedPlan
{
    std::vector<uint32_t> sizes;
    std::vector<uint32_t> slots;
    explicit MixedPlan(int thread)
    {
        std::mt19937 random(static_cast<unsigned>(thread) * 7919u + 1u);
        std::uniform_int_distribution<uint32_t> sizeOf(8, 1024);
        std::uniform_int_distribution<uint32_t> slotOf(0, kLiveBlocks - 1);
        for (int i = 0; i < kLiveBlocks + kSteps; ++i)
            sizes.push_back(sizeOf(random));
        for (int i = 0; i < kSteps; ++i)
            slots.push_back(slotOf(random));
    }
};

template <typename Take, typename Give> void RunMixed(benchmark::State& state, Take take, Give give)
{
    const MixedPlan plan(state.thread_index());
    void* blocks[kLiveBlocks];
    uint32_t sizes[kLiveBlocks];
    for (auto _ : state)
    {
        for (int i = 0; i < kLiveBlocks; ++i)
        {
            sizes[i] = plan.sizes[static_cast<size_t>(i)];
            blocks[i] = take(sizes[i]);
            *static_cast<char*>(blocks[i]) = 1;
        }
        for (int i = 0; i < kSteps; ++i)
        {
            const uint32_t slot = plan.slots[static_cast<size_t>(i)];
            give(blocks[slot], sizes[slot]);
            sizes[slot] = plan.sizes[static_cast<size_t>(kLiveBlocks + i)];
            blocks[slot] = take(sizes[slot]);
            *static_cast<char*>(blocks[slot]) = 1;
        }
        benchmark::ClobberMemory();
        for (int i = 0; i < kLiveBlocks; ++i)
            give(blocks[i], sizes[i]);
    }
    state.SetItemsProcessed(state.iterations() * (kLiveBlocks + kSteps));
}

void MixedAllocOurs(benchmark::State& state)
{
    GAllocator& allocator = GAllocator::GetInstance();
    RunMixed(
        state, [&allocator](uint32_t size) { return allocator.Allocate(size); },
        [&allocator](void* block, uint32_t size) { allocator.Free(block, size); });
}

void MixedAllocReference(benchmark::State& state)
{
    RunMixed(
        state, [](uint32_t size) { return std::malloc(size); },
        [](void* block, uint32_t) { std::free(block); });
}
// Block sizes and thread counts, the same for both sides.
void SmallAllocCases(benchmark::internal::Benchmark* pair)
{
    pair->Arg(16)->Arg(64)->Arg(512)->Threads(1)->Threads(8)->Threads(16);
}
} // namespace

BENCHMARK(SmallAllocOurs)->Name("SmallAlloc/ours")->Apply(SmallAllocCases);
BENCHMARK(SmallAllocReference)->Name("SmallAlloc/reference")->Apply(SmallAllocCases);
BENCHMARK(MixedAllocOurs)->Name("MixedAlloc/ours")->Threads(1)->Threads(8)->Threads(16);
BENCHMARK(MixedAllocReference)->Name("MixedAlloc/reference")->Threads(1)->Threads(8)->Threads(16);
