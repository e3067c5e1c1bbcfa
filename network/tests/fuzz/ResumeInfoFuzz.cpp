// Reads arbitrary bytes as a resume info file, which anyone with access to
// the resume folder may have written: two lines, the second a length.

#include "network/http/GNIPWorksHTTPResumer.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 64 * 1024)
        return 0;
    const GBuffer bytes(data, static_cast<int>(size));
    GBuffer first;
    GBuffer second;
    bool hasSecond = false;
    if (!GNIPWorksHTTPResumer::ReadInfoLines(bytes, first, second, hasSecond))
    {
        if (size != 0)
            std::abort();
        return 0;
    }
    if (first.GetLength() + second.GetLength() > static_cast<int>(size))
        std::abort();
    if (hasSecond)
        GNIPWorksHTTPResumer::ReadLength(second);
    return 0;
}
