// Stream filters against plain loops over the same library or the same work.

#include "foundation/io/GFlateDecode.h"
#include "foundation/io/GFlateEncode.h"
#include "foundation/io/GHexEncode.h"
#include "foundation/io/GMemoryInStream.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <string>
#include <vector>

namespace
{
// Measures inflating, deflating and hex encoding, each as a pair: a stream filter read to its end,
// and a direct zlib or hand-written loop doing the same work. All inputs come from one generated
// text, which CompressedText() packs for the inflate pair. Throughput is always counted in bytes
// of the plain text, even where the input is compressed, so both sides of a pair are on one scale.
constexpr size_t kTextSize = 10u << 20;

// Ten MiB of text-like lines.
const std::string& SampleText()
{
    static const std::string text = []
    {
        std::string s;
        // The loop can overshoot the target by one word and a line break, at most 14 bytes, so the
        // spare 100 avoid a reallocation; the final resize cuts the excess.
        s.reserve(kTextSize + 100);
        unsigned x = 1;
        static const char* const words[] = {"preference ",   "\"value\" ", "group ",    "server ",
                                            "path/to/file ", "12345 ",     "Settings ", "color ",
                                            "profile ",      "output "};
        int inLine = 0;
        while (s.size() < kTextSize)
        {
            // A linear congruential step that wraps in unsigned arithmetic. The word is picked
            // from the upper bits because the low bits of such a generator repeat quickly.
            x = x * 1664525u + 1013904223u;
            s += words[(x >> 16) % 10];
            if (++inLine == 8 + static_cast<int>((x >> 8) % 5))
            {
                s += '\n';
                inLine = 0;
            }
        }
        s.resize(kTextSize);
        return s;
    }();
    return text;
}

const std::string& CompressedText()
{
    static const std::string compressed = []
    {
        const std::string& raw = SampleText();
        // compressBound gives the worst-case size, so the output always has room. compress2 takes
        // size as the capacity and replaces it with the length written, to which the string is
        // then cut.
        uLongf size = compressBound(static_cast<uLong>(raw.size()));
        std::string out(size, '\0');
        compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
                  static_cast<uLong>(raw.size()), 6);
        out.resize(size);
        return out;
    }();
    return compressed;
}

constexpr int kReadSize = 65536;

// Reads a filter made over the source to its end in 64 KiB pieces.
template <class Filter, class... Args>
void ReadFilterToEnd(benchmark::State& state, const std::string& source, Args... args)
{
    // The input is prepared once, outside the timing. Each iteration makes a new memory stream and
    // filter over it, so reading starts again from the beginning.
    GBuffer input(source.data(), static_cast<int>(source.size()));
    GBuffer out;
    for (auto _ : state)
    {
        GMemoryInStream memory(input);
        Filter filter(memory, args...);
        long long total = 0;
        int got;
        // A result of zero or less ends the loop; a short positive read does not.
        while ((got = filter.Read(out, kReadSize)) > 0)
            total += got;
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kTextSize));
}

// Runs a zlib stream over the source to its end, output in 64 KiB pieces;
// step is inflate or deflate with its flush mode.
template <class Init, class Step, class End>
void RunZlibToEnd(benchmark::State& state, const std::string& source, Init init, Step step, End end)
{
    std::vector<unsigned char> out(kReadSize);
    for (auto _ : state)
    {
        // The zeroed structure selects zlib's default allocation functions and must be in place
        // before init runs.
        z_stream zs{};
        init(zs);
        // The cast is needed only because next_in is not a pointer to const by default; zlib does
        // not write to its input.
        zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(source.data()));
        zs.avail_in = static_cast<uInt>(source.size());
        long long total = 0;
        int r;
        // All the input is supplied up front, so only the output space is renewed. Z_OK means
        // there is more to do; Z_STREAM_END or an error stops the loop.
        do
        {
            zs.next_out = out.data();
            zs.avail_out = kReadSize;
            r = step(zs);
            // Counts only what this step wrote: with 1000 bytes left free, 65536 - 1000 = 64536.
            total += kReadSize - zs.avail_out;
        } while (r == Z_OK);
        end(zs);
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kTextSize));
}
} // namespace

static void Inflate_ours(benchmark::State& state)
{
    ReadFilterToEnd<GFlateDecode>(state, CompressedText());
}
BENCHMARK(Inflate_ours)->Name("Inflate/ours")->Unit(benchmark::kMillisecond);

static void Inflate_reference(benchmark::State& state)
{
    RunZlibToEnd(
        state, CompressedText(), [](z_stream& zs) { inflateInit(&zs); },
        [](z_stream& zs) { return inflate(&zs, Z_SYNC_FLUSH); }, [](z_stream& zs) { inflateEnd(&zs); });
}
BENCHMARK(Inflate_reference)->Name("Inflate/reference")->Unit(benchmark::kMillisecond);

static void Deflate_ours(benchmark::State& state)
{
    // The 6 is passed on to the filter's constructor and matches the level given to deflateInit
    // below.
    ReadFilterToEnd<GFlateEncode>(state, SampleText(), 6);
}
BENCHMARK(Deflate_ours)->Name("Deflate/ours")->Unit(benchmark::kMillisecond);

static void Deflate_reference(benchmark::State& state)
{
    // Z_FINISH is allowed from the first call because the whole input is already there; deflate
    // then returns Z_OK each time it merely runs out of output space.
    RunZlibToEnd(
        state, SampleText(), [](z_stream& zs) { deflateInit(&zs, 6); },
        [](z_stream& zs) { return deflate(&zs, Z_FINISH); }, [](z_stream& zs) { deflateEnd(&zs); });
}
BENCHMARK(Deflate_reference)->Name("Deflate/reference")->Unit(benchmark::kMillisecond);

static void HexEncode_ours(benchmark::State& state)
{
    ReadFilterToEnd<GHexEncode>(state, SampleText(), true);
}
BENCHMARK(HexEncode_ours)->Name("HexEncode/ours")->Unit(benchmark::kMillisecond);

static void HexEncode_reference(benchmark::State& state)
{
    // The plain table-driven loop, output in the same 64 KiB pieces.
    const std::string& raw = SampleText();
    static const char digits[] = "0123456789abcdef";
    std::vector<char> out(kReadSize);
    for (auto _ : state)
    {
        long long total = 0;
        size_t at = 0;
        while (at < raw.size())
        {
            // Each byte becomes two digits, so 32768 input bytes fill the 65536-byte buffer
            // exactly.
            const size_t n = std::min(raw.size() - at, static_cast<size_t>(kReadSize / 2));
            char* w = out.data();
            for (size_t i = 0; i < n; ++i)
            {
                // Plain char may be signed, and a negative value would index outside the table.
                // For 'k', 0x6b, the digits are 6 and b.
                const unsigned char b = static_cast<unsigned char>(raw[at + i]);
                *w++ = digits[b >> 4];
                *w++ = digits[b & 15];
            }
            at += n;
            total += static_cast<long long>(2 * n);
            // Keeps the compiler from dropping the writes to a buffer that nothing reads.
            benchmark::DoNotOptimize(out.data());
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kTextSize));
}
BENCHMARK(HexEncode_reference)->Name("HexEncode/reference")->Unit(benchmark::kMillisecond);
