// Reads arbitrary bytes as dictionary blocks (byte and text keys, encoding
// detected or given). Whatever a complete block holds must survive a write
// and a second read unchanged.
#include "foundation/core/GHashTable.h"
#include "foundation/io/GBin2TextStream.h"
#include "foundation/io/GBufferedInStreamDecorator.h"
#include "foundation/io/GMemoryInStream.h"
#include "foundation/io/GMemoryOutStream.h"
#include "foundation/io/GText2BinStream.h"
#include "foundation/prefs/DictionaryText.h"
#include "foundation/text/GBufferText.h"
#include "foundation/text/GString.h"
#include "foundation/text/GUTF8Encoding.h"
#include "foundation/tests/fuzz/FuzzSupport.h"
#include "foundation/text/GUnicodeEncoding.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
// Writes the dictionary as text and reads it back into back.
template <class Dict> bool WrittenAndReadBack(const Dict& dict, GEncoding* encoding, Dict& back)
{
    GBuffer written;
    {
        GMemoryOutStream out(written);
        GText2BinStream writer(out, encoding, true);
        WriteDictionary(dict, writer);
    }
    GMemoryInStream again(written);
    GBin2TextStream reader(again, encoding);
    return ReadDictionary(back, reader);
}

template <class Dict> void Check(const GBuffer& bytes, GEncoding* encoding, int chunk)
{
    GMemoryInStream memory(bytes);
    GBufferedInStreamDecorator buffered(memory, chunk);
    GBin2TextStream reader(buffered, encoding);
    Dict first;
    // Several blocks in a row; each call consumes input or fails.
    for (int blocks = 0; blocks < 8; ++blocks)
    {
        if (!ReadDictionary(first, reader))
            return;
        GEncoding* const writeEncoding = encoding != nullptr ? encoding : GUnicodeEncoding::GetInstance();
        Dict second;
        Dict third;
        fuzz::Check(WrittenAndReadBack(first, writeEncoding, second));
        fuzz::Check(WrittenAndReadBack(second, writeEncoding, third) && fuzz::SameEntries(second, third));
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::StartFoundationWithLFLineEnds();
    if (size < 1)
        return 0;
    const unsigned variant = data[0];
    const GBuffer bytes(data + 1, static_cast<int>(size - 1));
    GEncoding* encoding = nullptr;
    if (variant % 3 == 1)
        encoding = GUTF8Encoding::GetInstance();
    else if (variant % 3 == 2)
        encoding = GUnicodeEncoding::GetInstance();
    static const int kChunks[] = {2, 7, 64, 1024};
    const int chunk = kChunks[(variant >> 2) & 3];
    if ((variant >> 4) & 1)
        Check<GHashTable<GBuffer, GString>>(bytes, encoding, chunk);
    else
        Check<GHashTable<GString, GString>>(bytes, encoding, chunk);
    return 0;
}
