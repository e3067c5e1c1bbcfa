// Reads arbitrary texts as list values of the configuration file, as loading
// does. Parsing never throws, and after one pass the written form is stable:
// what a save writes loads back to what it wrote.

#include "server/settings/ConfigList.h"

#include "foundation/core/GBasicFramework.h"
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
    const GString text(reinterpret_cast<const char*>(data), static_cast<int>(size),
                       GUTF8Encoding::GetInstance());
    GTable<GString> entries;
    ParseConfigList(text, entries);
    const GString written = FormatConfigList(entries);
    GTable<GString> again;
    ParseConfigList(written, again);
    if (FormatConfigList(again) != written)
        std::abort();
    return 0;
}
