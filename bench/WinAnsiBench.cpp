// WinAnsi bytes to UTF-16: our code table against ICU's windows-1252
// converter, over the same 1 MiB of Latin text.

#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>
#include <unicode/ucnv.h>

#include "foundation/core/GBuffer.h"
#include "foundation/text/GWinAnsiEncoding.h"

namespace
{
constexpr int kInputBytes = 1 << 20;

// Mostly printable ASCII with one byte in eight from the upper half, the mix
// of Western European text. Only bytes that both sides map.
const std::vector<char>& Input()
{
    // Filled once from a fixed seed, so both benchmarks convert the same bytes in each run.
    static const std::vector<char> input = []
    {
        std::vector<char> bytes(kInputBytes);
        std::uint32_t seed = 12345;
        for (char& c : bytes)
        {
            // Unsigned arithmetic wraps. The upper half is used below because the low bits of such
            // a generator repeat quickly.
            seed = seed * 1103515245u + 12345u;
            const std::uint32_t r = seed >> 16;
            // A remainder of 0 to 0x5E gives 0xA1 to 0xFF or 0x20 to 0x7E, which leaves out 0x7F
            // to 0xA0. For example, r = 8 gives 0xA9 and r = 9 gives 0x29.
            c = static_cast<char>((r & 7) == 0 ? 0xA1 + r % 0x5F : 0x20 + r % 0x5F);
        }
        return bytes;
    }();
    return input;
}

void WinAnsiToUtf16Ours(benchmark::State& state)
{
    GWinAnsiEncoding* winAnsi = new GWinAnsiEncoding;
    // This reference is given back by Release after the last use.
    winAnsi->AddRef();
    GBuffer in;
    // Input() returns a static vector, so the bytes outlive this buffer.
    in.Borrow(Input().data(), kInputBytes);
    GBuffer out;
    for (auto _ : state)
    {
        const int status = winAnsi->ToUnicode(in, nullptr, out);
        benchmark::DoNotOptimize(status);
        benchmark::DoNotOptimize(out.GetData());
    }
    // Each byte becomes one two-byte unit, so 1,048,576 bytes must give 2,097,152.
    if (out.GetLength() != 2 * kInputBytes)
        state.SkipWithError("wrong output length");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kInputBytes);
    winAnsi->Release();
}

void WinAnsiToUtf16Reference(benchmark::State& state)
{
    UErrorCode error = U_ZERO_ERROR;
    UConverter* converter = ucnv_open("windows-1252", &error);
    if (U_FAILURE(error))
    {
        state.SkipWithError("no windows-1252 converter");
        return;
    }
    // One unit more than the text needs, for the terminating zero that ICU adds when there is
    // room.
    std::vector<UChar> out(kInputBytes + 1);
    int32_t length = 0;
    for (auto _ : state)
    {
        // A failure left in the code would make the next call return without converting.
        error = U_ZERO_ERROR;
        length = ucnv_toUChars(converter, out.data(), static_cast<int32_t>(out.size()), Input().data(),
                               kInputBytes, &error);
        benchmark::DoNotOptimize(length);
        benchmark::DoNotOptimize(out.data());
    }
    // Both values come from the last iteration.
    if (U_FAILURE(error) || length != kInputBytes)
        state.SkipWithError("conversion failed");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kInputBytes);
    ucnv_close(converter);
}
} // namespace

BENCHMARK(WinAnsiToUtf16Ours)->Name("WinAnsiToUtf16/ours");
BENCHMARK(WinAnsiToUtf16Reference)->Name("WinAnsiToUtf16/reference");
