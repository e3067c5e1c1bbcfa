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
	constexpr size_t kTextSize = 10u << 20;

	// Ten MiB of text-like lines.
	const std::string& SampleText()
	{
		static const std::string text = [] {
			std::string s;
			s.reserve(kTextSize + 100);
			unsigned x = 1;
			static const char* const words[] = {"preference ", "\"value\" ", "group ", "server ", "path/to/file ",
				"12345 ", "Settings ", "color ", "profile ", "output "};
			int inLine = 0;
			while (s.size() < kTextSize)
			{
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
		static const std::string compressed = [] {
			const std::string& raw = SampleText();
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
}

static void Inflate_ours(benchmark::State& state)
{
	const std::string& compressed = CompressedText();
	GBuffer input(compressed.data(), static_cast<int>(compressed.size()));
	GBuffer out;
	for (auto _ : state)
	{
		GMemoryInStream memory(input);
		GFlateDecode decoder(memory);
		long long total = 0;
		int got;
		while ((got = decoder.Read(out, kReadSize)) > 0)
			total += got;
		benchmark::DoNotOptimize(total);
	}
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kTextSize));
}
BENCHMARK(Inflate_ours)->Name("Inflate/ours")->Unit(benchmark::kMillisecond);

static void Inflate_reference(benchmark::State& state)
{
	const std::string& compressed = CompressedText();
	std::vector<unsigned char> out(kReadSize);
	for (auto _ : state)
	{
		z_stream zs{};
		inflateInit(&zs);
		zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
		zs.avail_in = static_cast<uInt>(compressed.size());
		long long total = 0;
		int r;
		do
		{
			zs.next_out = out.data();
			zs.avail_out = kReadSize;
			r = inflate(&zs, Z_SYNC_FLUSH);
			total += kReadSize - zs.avail_out;
		} while (r == Z_OK);
		inflateEnd(&zs);
		benchmark::DoNotOptimize(total);
	}
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kTextSize));
}
BENCHMARK(Inflate_reference)->Name("Inflate/reference")->Unit(benchmark::kMillisecond);

static void Deflate_ours(benchmark::State& state)
{
	const std::string& raw = SampleText();
	GBuffer input(raw.data(), static_cast<int>(raw.size()));
	GBuffer out;
	for (auto _ : state)
	{
		GMemoryInStream memory(input);
		GFlateEncode encoder(memory, 6);
		long long total = 0;
		int got;
		while ((got = encoder.Read(out, kReadSize)) > 0)
			total += got;
		benchmark::DoNotOptimize(total);
	}
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kTextSize));
}
BENCHMARK(Deflate_ours)->Name("Deflate/ours")->Unit(benchmark::kMillisecond);

static void Deflate_reference(benchmark::State& state)
{
	const std::string& raw = SampleText();
	std::vector<unsigned char> out(kReadSize);
	for (auto _ : state)
	{
		z_stream zs{};
		deflateInit(&zs, 6);
		zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.data()));
		zs.avail_in = static_cast<uInt>(raw.size());
		long long total = 0;
		int r;
		do
		{
			zs.next_out = out.data();
			zs.avail_out = kReadSize;
			r = deflate(&zs, Z_FINISH);
			total += kReadSize - zs.avail_out;
		} while (r == Z_OK);
		deflateEnd(&zs);
		benchmark::DoNotOptimize(total);
	}
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kTextSize));
}
BENCHMARK(Deflate_reference)->Name("Deflate/reference")->Unit(benchmark::kMillisecond);

static void HexEncode_ours(benchmark::State& state)
{
	const std::string& raw = SampleText();
	GBuffer input(raw.data(), static_cast<int>(raw.size()));
	GBuffer out;
	for (auto _ : state)
	{
		GMemoryInStream memory(input);
		GHexEncode encoder(memory, true);
		long long total = 0;
		int got;
		while ((got = encoder.Read(out, kReadSize)) > 0)
			total += got;
		benchmark::DoNotOptimize(total);
	}
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kTextSize));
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
			const size_t n = std::min(raw.size() - at, static_cast<size_t>(kReadSize / 2));
			char* w = out.data();
			for (size_t i = 0; i < n; ++i)
			{
				const unsigned char b = static_cast<unsigned char>(raw[at + i]);
				*w++ = digits[b >> 4];
				*w++ = digits[b & 15];
			}
			at += n;
			total += static_cast<long long>(2 * n);
			benchmark::DoNotOptimize(out.data());
		}
		benchmark::DoNotOptimize(total);
	}
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kTextSize));
}
BENCHMARK(HexEncode_reference)->Name("HexEncode/reference")->Unit(benchmark::kMillisecond);
