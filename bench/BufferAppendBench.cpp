// Building a text from small pieces: appending to a GBuffer against appending
// to a std::string. Each iteration builds a text of 1000 pieces of 1 to 12
// bytes (single bytes through operator+=, longer pieces through Append).

#include "foundation/core/GBuffer.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace
{
constexpr int kPieces = 1000;

std::vector<std::string> MakePieces()
{
    std::vector<std::string> pieces;
    const char* words[] = {"a", "key", "=", "value", ";", "Section", " ", "12345", "\n", "preference-name"};
    for (int i = 0; i < kPieces; ++i)
        pieces.push_back(std::string(words[i % 10]).substr(0, 12));
    return pieces;
}

void BufferAppendOurs(benchmark::State& state)
{
    std::vector<std::string> pieces = MakePieces();
    for (auto _ : state)
    {
        GBuffer text;
        for (const std::string& piece : pieces)
        {
            if (piece.size() == 1)
                text += piece[0];
            else
                text.Append(piece.data(), static_cast<int>(piece.size()));
        }
        benchmark::DoNotOptimize(text.GetData());
    }
    state.SetItemsProcessed(state.iterations() * kPieces);
}

void BufferAppendReference(benchmark::State& state)
{
    std::vector<std::string> pieces = MakePieces();
    for (auto _ : state)
    {
        std::string text;
        for (const std::string& piece : pieces)
        {
            if (piece.size() == 1)
                text += piece[0];
            else
                text.append(piece.data(), piece.size());
        }
        benchmark::DoNotOptimize(text.data());
    }
    state.SetItemsProcessed(state.iterations() * kPieces);
}
} // namespace

BENCHMARK(BufferAppendOurs)->Name("BufferAppend/ours");
BENCHMARK(BufferAppendReference)->Name("BufferAppend/reference");
