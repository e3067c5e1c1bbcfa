// UTF-8 <-> UTF-16 through GUTF8Encoding against ICU's u_strFromUTF8 and
// u_strToUTF8, on 1 MiB of mixed-script text (Latin, Greek, Cyrillic, CJK,
// emoji). Both sides reuse their output storage between iterations.

#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <unicode/ustring.h>

#include "foundation/core/GBuffer.h"
#include "foundation/text/GASCIIEncoding.h"
#include "foundation/text/GUTF8Encoding.h"
#include "foundation/text/GUnicodeEncoding.h"

#include "BenchEncodings.h"

namespace
{
// Built once and shared, so that both sides convert the same bytes.
const std::string& MixedUTF8()
{
    static const std::string text = []
    {
        // The literal is split where a letter or digit after an escape would be read as part of
        // it, as with the "e" and the "12.50".
        const std::string sample = "The quick brown fox, die Gr\xC3\xBC\xC3\x9F"
                                   "e, "
                                   "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC "
                                   "\xD0\xA0\xD1\x83\xD1\x81\xD1\x81\xD0\xBA\xD0\xB8\xD0\xB9 "
                                   "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE6\x96\x87 "
                                   "\xF0\x9F\x98\x80 caf\xC3\xA9 \xE2\x82\xAC"
                                   "12.50\n";
        std::string s;
        // Appends whole samples only, so the text stays within 1 MiB and never ends inside a
        // multi-byte character.
        while (s.size() + sample.size() <= (1u << 20))
            s += sample;
        return s;
    }();
    return text;
}

// Makes the input of the UTF-16 benchmarks with ICU, so it does not depend on the encoder being
// measured.
std::u16string MixedUTF16()
{
    const std::string& utf8 = MixedUTF8();
    // UTF-8 never needs fewer bytes than UTF-16 needs units: one to three bytes give one unit,
    // four bytes give two. The byte count is therefore enough room.
    std::u16string units(utf8.size(), u'\0');
    int32_t length = 0;
    UErrorCode err = U_ZERO_ERROR;
    u_strFromUTF8(units.data(), static_cast<int32_t>(units.size()), &length, utf8.data(),
                  static_cast<int32_t>(utf8.size()), &err);
    // Cuts the unused tail, which would otherwise be converted as zero characters.
    units.resize(static_cast<size_t>(length));
    return units;
}

void Utf8ToUtf16Ours(benchmark::State& state)
{
    EnsureEncodings();
    const std::string& utf8 = MixedUTF8();
    GBuffer in(utf8.data(), static_cast<int>(utf8.size()));
    // Declared outside the loop, so that later iterations can write into the storage of the first.
    GBuffer out;
    GUTF8Encoding* encoding = GUTF8Encoding::GetInstance();
    for (auto _ : state)
    {
        int status = encoding->ToUnicode(in, GUnicodeEncoding::GetInstance(), out);
        benchmark::DoNotOptimize(status);
        benchmark::DoNotOptimize(out.GetData());
    }
    // The rate counts input bytes, here and in the other three benchmarks. The two directions have
    // inputs of different size, so compare rates only within a direction.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(utf8.size()));
}

void Utf8ToUtf16Reference(benchmark::State& state)
{
    const std::string& utf8 = MixedUTF8();
    // One unit for each input byte is enough, as in MixedUTF16.
    std::vector<UChar> out(utf8.size());
    for (auto _ : state)
    {
        int32_t length = 0;
        // ICU functions return at once when the code passed in already holds a failure, so it is
        // cleared before each call.
        UErrorCode err = U_ZERO_ERROR;
        u_strFromUTF8(out.data(), static_cast<int32_t>(out.size()), &length, utf8.data(),
                      static_cast<int32_t>(utf8.size()), &err);
        benchmark::DoNotOptimize(length);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(utf8.size()));
}

void Utf16ToUtf8Ours(benchmark::State& state)
{
    EnsureEncodings();
    std::u16string units = MixedUTF16();
    // The buffer length is in bytes, two for each UTF-16 unit.
    GBuffer in(units.data(), static_cast<int>(units.size() * 2));
    GBuffer out;
    GUTF8Encoding* encoding = GUTF8Encoding::GetInstance();
    for (auto _ : state)
    {
        int status = encoding->ConvertFrom(in, GUnicodeEncoding::GetInstance(), out);
        benchmark::DoNotOptimize(status);
        benchmark::DoNotOptimize(out.GetData());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(units.size() * 2));
}

void Utf16ToUtf8Reference(benchmark::State& state)
{
    std::u16string units = MixedUTF16();
    // A single unit takes at most three bytes, and a surrogate pair takes four for its two units,
    // so three per unit always fit.
    std::vector<char> out(units.size() * 3);
    for (auto _ : state)
    {
        int32_t length = 0;
        UErrorCode err = U_ZERO_ERROR;
        u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &length, units.data(),
                    static_cast<int32_t>(units.size()), &err);
        benchmark::DoNotOptimize(length);
        benchmark::DoNotOptimize(out.data());
    }
    // Input bytes again: twice the number of units.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(units.size() * 2));
}
} // namespace

BENCHMARK(Utf8ToUtf16Ours)->Name("Utf8ToUtf16/ours");
BENCHMARK(Utf8ToUtf16Reference)->Name("Utf8ToUtf16/reference");
BENCHMARK(Utf16ToUtf8Ours)->Name("Utf16ToUtf8/ours");
BENCHMARK(Utf16ToUtf8Reference)->Name("Utf16ToUtf8/reference");
