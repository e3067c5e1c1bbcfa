#include "foundation/io/GInStream.h"

#include <algorithm>

GInStream::~GInStream() = default;

long long GInStream::Skip(long long count)
{
    // Skipping by reading: large steps keep the number of calls low while the
    // scratch buffer stays bounded.
    constexpr long long kStep = 1048576;
    GBuffer scratch;
    long long total = 0;
    long long remaining = count;
    while (remaining > 0)
    {
        const int got = Read(scratch, static_cast<int>(std::min(remaining, kStep)));
        if (got <= 0)
            break;
        remaining -= got;
        total += got;
    }
    return total;
}
