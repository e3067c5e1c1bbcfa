// Reading lines of UTF-8 text: the text reader against std::getline.

#include "foundation/startup/GBasicFramework.h"
#include "foundation/io/GBin2TextStream.h"
#include "foundation/io/GMemoryInStream.h"
#include "foundation/text/GString.h"
#include "foundation/text/GUTF8Encoding.h"

#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

namespace
{
constexpr size_t kTextSize = 10u << 20;

// Ten MiB of UTF-8 lines of 20 to 120 bytes, some with non-ASCII letters.
const std::string& Lines()
{
    // Built on the first call and shared by both benchmarks, which fetch it before their timed
    // loops.
    static const std::string text = []
    {
        std::string s;
        // The loop stops at the first size of at least kTextSize, so the last line may run over.
        // The longest line is 16 words of 11 bytes plus the newline, 177 bytes, so 200 spare bytes
        // rule out a reallocation.
        s.reserve(kTextSize + 200);
        unsigned x = 7;
        // A hex escape takes every hex digit that follows, so the literal is split before the "e".
        static const char* const words[] = {"\"key\" ",
                                            "\"value\" ",
                                            "Gr\xC3\xBC\xC3\x9F"
                                            "e ",
                                            "path ",
                                            "caf\xC3\xA9 ",
                                            "12.5 ",
                                            "#BEGINDICT ",
                                            "\xE2\x82\xAC "};
        while (s.size() < kTextSize)
        {
            // The fixed seed gives the same text in each run; unsigned overflow wraps. The picks
            // below use higher bits, since the low bits of such a generator repeat quickly.
            x = x * 1664525u + 1013904223u;
            // The remainder is 0 to 13, so a line has 3 to 16 words.
            const int words_in_line = 3 + static_cast<int>((x >> 12) % 14);
            for (int i = 0; i < words_in_line; ++i)
            {
                x = x * 1664525u + 1013904223u;
                s += words[(x >> 16) % 8];
            }
            s += '\n';
        }
        return s;
    }();
    return text;
}
} // namespace

static void ReadLines_ours(benchmark::State& state)
{
    // Declared first, so it is destroyed after the buffer.
    GBasicFramework foundation;
    const std::string& text = Lines();
    GBuffer data(text.data(), static_cast<int>(text.size()));
    for (auto _ : state)
    {
        // A stream read to its end yields nothing more, so each iteration opens a new one.
        GMemoryInStream memory(data);
        GBin2TextStream reader(memory, GUTF8Encoding::GetInstance());
        GString line;
        long long lines = 0;
        while (reader.ReadLine(line))
            ++lines;
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(ReadLines_ours)->Name("ReadLines/ours")->Unit(benchmark::kMillisecond);

static void ReadLines_reference(benchmark::State& state)
{
    const std::string& text = Lines();
    for (auto _ : state)
    {
        // The stream copies the text, and that copy is part of the measured time.
        std::istringstream in(text);
        std::string line;
        long long lines = 0;
        while (std::getline(in, line))
            ++lines;
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(ReadLines_reference)->Name("ReadLines/reference")->Unit(benchmark::kMillisecond);
