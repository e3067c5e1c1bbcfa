// Lookups of present keys in a table of 100 000 byte-string keys: the
// foundation's hash table with GBuffer keys against std::unordered_map with
// std::string keys. Both look the same keys up in the same shuffled order.

#include "foundation/core/GBuffer.h"
#include "foundation/core/GHashTable.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{
// Times successful lookups in two tables filled from identical keys, so the gap between the
// figures comes from the tables and their key types. Each benchmark builds its keys, the shuffled
// order and its table before the timed loop. The loop then does one lookup per iteration, cycling
// through the order for as long as the library asks.
constexpr int kKeys = 100000;

std::vector<std::string> MakeKeys()
{
    std::vector<std::string> keys;
    keys.reserve(kKeys);
    // The running number makes each key unique, while the prefix repeats every 97 keys: i = 100
    // gives "Section3/Key100".
    for (int i = 0; i < kKeys; ++i)
        keys.push_back("Section" + std::to_string(i % 97) + "/Key" + std::to_string(i));
    return keys;
}

std::vector<int> LookupOrder()
{
    std::vector<int> order(kKeys);
    for (int i = 0; i < kKeys; ++i)
        order[i] = i;
    // The fixed seed gives both benchmarks one order; shuffling keeps lookups from following
    // insertion order.
    std::shuffle(order.begin(), order.end(), std::mt19937(42));
    return order;
}

void HashLookupOurs(benchmark::State& state)
{
    std::vector<std::string> names = MakeKeys();
    std::vector<int> order = LookupOrder();
    std::vector<GBuffer> keys;
    keys.reserve(kKeys);
    GHashTable<GBuffer, int> table;
    for (int i = 0; i < kKeys; ++i)
    {
        keys.emplace_back(names[i].data(), static_cast<int>(names[i].size()));
        table.Set(keys.back(), i);
    }
    std::size_t next = 0;
    for (auto _ : state)
    {
        const int* value = table.FindValue(keys[order[next]]);
        benchmark::DoNotOptimize(value);
        // Wraps by comparison, which keeps a division out of the timed loop: after 99999 comes 0.
        next = next + 1 == order.size() ? 0 : next + 1;
    }
    state.SetItemsProcessed(state.iterations());
}

void HashLookupReference(benchmark::State& state)
{
    std::vector<std::string> keys = MakeKeys();
    std::vector<int> order = LookupOrder();
    std::unordered_map<std::string, int> table;
    for (int i = 0; i < kKeys; ++i)
        table.emplace(keys[i], i);
    std::size_t next = 0;
    for (auto _ : state)
    {
        auto it = table.find(keys[order[next]]);
        benchmark::DoNotOptimize(it);
        next = next + 1 == order.size() ? 0 : next + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
} // namespace

BENCHMARK(HashLookupOurs)->Name("HashLookup/ours");
BENCHMARK(HashLookupReference)->Name("HashLookup/reference");
