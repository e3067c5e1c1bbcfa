// Inflates arbitrary bytes. The first byte picks the read size, so that the
// decoder's window handling is exercised with small and large reads; the rest
// is fed as compressed data. Bad data may throw GException, nothing else.
#include "foundation/errors/GException.h"
#include "foundation/io/GFlateDecode.h"
#include "foundation/io/GMemoryInStream.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    static const int kCounts[] = {1, 2, 7, 64, 4096, 102400};
    const int count = kCounts[data[0] % 6];
    GBuffer compressed(data + 1, static_cast<int>(size - 1));
    GMemoryInStream memory(compressed);
    GFlateDecode decoder(memory);
    GBuffer out;
    long long total = 0;
    try
    {
        for (;;)
        {
            const int got = decoder.Read(out, count);
            if (got < 0)
                break;
            if (got == 0 || got > count || got != out.GetLength())
                std::abort();
            total += got;
            if (total > (64LL << 20))
                break; // a small input may expand a lot; that is not a fault
        }
    }
    catch (const GException&)
    {
    }
    return 0;
}
