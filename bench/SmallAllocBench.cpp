// Small blocks through the foundation's allocator against the C heap. Each
// iteration allocates a batch of blocks, writes one byte of each, and frees
// them newest first, as short-lived strings and tables do.

#include "foundation/core/GAllocator.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>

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
} // namespace

BENCHMARK(SmallAllocOurs)->Name("SmallAlloc/ours")->Arg(16)->Arg(64)->Arg(512)->Threads(1)->Threads(8);
BENCHMARK(SmallAllocReference)
    ->Name("SmallAlloc/reference")
    ->Arg(16)
    ->Arg(64)
    ->Arg(512)
    ->Threads(1)
    ->Threads(8);
