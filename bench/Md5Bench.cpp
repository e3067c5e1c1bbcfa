// The server's own MD5 against OpenSSL's over the same 64 MiB of bytes.

#include "server/digest/MD5.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <random>
#include <string>

namespace
{
// Measures digest throughput over one pseudo-random buffer that both benchmarks share. Each takes
// the buffer before its timed loop, so filling it is not measured.
constexpr int kSize = 64 * 1024 * 1024;

const GBuffer& Data()
{
    // A local static is initialised once, on the first call, even if threads race to it.
    static const GBuffer data = []
    {
        std::string bytes(kSize, '\0');
        // The fixed seed repeats the same bytes in each run.
        std::mt19937 random(5);
        for (char& c : bytes)
            c = static_cast<char>(random() & 0xff);
        return GBuffer(bytes.data(), kSize);
    }();
    return data;
}

void Md5Ours(benchmark::State& state)
{
    const GBuffer& data = Data();
    for (auto _ : state)
    {
        GBuffer digest = MD5Digest(data);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSize);
}

void Md5Reference(benchmark::State& state)
{
    const GBuffer& data = Data();
    for (auto _ : state)
    {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        // The one-shot call sets up and releases its own context, so that cost is part of each
        // iteration. MD5 fills only 16 bytes of the array.
        EVP_Digest(data.GetData(), static_cast<size_t>(data.GetLength()), digest, &length, EVP_md5(),
                   nullptr);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSize);
}
} // namespace

BENCHMARK(Md5Ours)->Name("Md5/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(Md5Reference)->Name("Md5/reference")->Unit(benchmark::kMillisecond);
