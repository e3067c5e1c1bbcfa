// Reads arbitrary bytes as a digest cache file, as a starting server does.
// Reading never throws, every valid entry holds a 16-byte digest and an
// absolute path, and every loaded entry is dated.

#include "server/digest/GCVCMD5HashTracker.h"

#include "foundation/core/GBasicFramework.h"
#include "foundation/io/GBin2TextStream.h"
#include "foundation/io/GBufferedInStreamDecorator.h"
#include "foundation/io/GMemoryInStream.h"
#include "foundation/text/GUTF8Encoding.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    GBasicFramework::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    const GBuffer bytes(data, static_cast<int>(size));
    GMemoryInStream memory(bytes);
    GBufferedInStreamDecorator buffered(memory, 1024);
    GBin2TextStream reader(buffered, GUTF8Encoding::GetInstance());
    std::unordered_map<std::string, std::shared_ptr<GCVCMD5HashTracker::CacheEntry>> table;
    GCVCMD5HashTracker::ReadCacheBlocks(reader, table);
    for (const auto& [key, entry] : table)
    {
        if (!entry->dated || !entry->path.IsAbsolute())
            std::abort();
        if (entry->valid && entry->digest.GetLength() != 16)
            std::abort();
        if (!entry->valid && entry->digest.GetLength() != 0)
            std::abort();
    }
    return 0;
}
