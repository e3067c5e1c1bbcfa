// Case-insensitive ordering of UTF-16 texts: GString::IsLessNoCase against
// ICU's u_strcasecmp, over pairs of words that differ in case and content
// (Latin, accented, Greek, Cyrillic).

#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include "foundation/core/GBuffer.h"
#include "foundation/text/GString.h"
#include "foundation/text/GUTF8Encoding.h"
#include "foundation/text/GUnicodeEncoding.h"

#include "BenchEncodings.h"

namespace
{
// 1024 words: stems in several scripts, varied in case and suffix, so that
// pairs differ early, late, or only in case.
std::vector<std::u16string> Words()
{
    const char16_t* stems[] = {u"Preflight Profile",
                               u"ACTION list",
                               u"Output Intent",
                               u"workspace",
                               u"Caf\u00E9 R\u00E9sum\u00E9",
                               u"\u0395\u03BB\u03BB\u03B7\u03BD\u03B9\u03BA\u03AC",
                               u"\u0420\u0443\u0441\u0441\u043A\u0438\u0439 \u0422\u0435\u043A\u0441\u0442",
                               u"Global Changes"};
    std::vector<std::u16string> words;
    for (int i = 0; i < 1024; ++i)
    {
        std::u16string w = stems[i % 8];
        // Bits 3 and 4 of the index choose the case: of every 32 words the first 8 keep the stem's
        // own case, the next 8 are upper case and the last 16 lower case, since lowering comes
        // second and undoes the raising. ICU's simple mappings give one character for one, and the
        // stems stay within 16 bits, so the cast loses nothing.
        if (i & 8)
            for (char16_t& c : w)
                c = static_cast<char16_t>(u_toupper(c));
        if (i & 16)
            for (char16_t& c : w)
                c = static_cast<char16_t>(u_tolower(c));
        w += u" #";
        // The digit moves on every 32 words, once each stem has had all its cases: word 31 ends in
        // 0, word 32 in 1, and word 320 starts again at 0, so the words repeat with a period of
        // 320.
        w += static_cast<char16_t>(u'0' + (i / 32) % 10);
        words.push_back(w);
    }
    return words;
}

void CaseInsensitiveCompareOurs(benchmark::State& state)
{
    // Must come before the texts are made: until an encoding is installed, GetInstance() gives
    // null.
    EnsureEncodings();
    std::vector<GString> texts;
    for (const std::u16string& w : Words())
        texts.emplace_back(GBuffer(w.data(), static_cast<int>(w.size() * 2)),
                           GUnicodeEncoding::GetInstance());
    for (auto _ : state)
    {
        // The sum goes to DoNotOptimize so that the compiler cannot drop the comparisons.
        int less = 0;
        for (size_t i = 1; i < texts.size(); ++i)
            less += texts[i - 1].IsLessNoCase(texts[i]) ? 1 : 0;
        benchmark::DoNotOptimize(less);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(texts.size() - 1));
}

void CaseInsensitiveCompareReference(benchmark::State& state)
{
    std::vector<std::u16string> texts = Words();
    for (auto _ : state)
    {
        int less = 0;
        // u_strcasecmp needs the terminating zero that c_str() supplies; a negative result means
        // less.
        for (size_t i = 1; i < texts.size(); ++i)
            less += u_strcasecmp(texts[i - 1].c_str(), texts[i].c_str(), U_FOLD_CASE_DEFAULT) < 0 ? 1 : 0;
        benchmark::DoNotOptimize(less);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(texts.size() - 1));
}
} // namespace

BENCHMARK(CaseInsensitiveCompareOurs)->Name("CaseInsensitiveCompare/ours");
BENCHMARK(CaseInsensitiveCompareReference)->Name("CaseInsensitiveCompare/reference");
