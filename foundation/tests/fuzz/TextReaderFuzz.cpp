// Reads arbitrary bytes as text: lines and quoted tokens, with the encoding
// detected or given, through a decorator with a small chunk size so that
// put-back crosses chunks. The first byte picks the variant.
#include "foundation/startup/GBasicFramework.h"
#include "foundation/io/GBin2TextStream.h"
#include "foundation/io/GBufferedInStreamDecorator.h"
#include "foundation/io/GMemoryInStream.h"
#include "foundation/text/GString.h"
#include "foundation/text/GUTF8Encoding.h"
#include "foundation/text/GUnicodeEncoding.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static GBasicFramework* foundation = new GBasicFramework;
    (void)foundation;
    if (size < 1)
        return 0;
    const unsigned variant = data[0];
    GBuffer bytes(data + 1, static_cast<int>(size - 1));
    GMemoryInStream memory(bytes);
    static const int kChunks[] = {1, 3, 16, 1024};
    GBufferedInStreamDecorator buffered(memory, kChunks[variant & 3]);
    GEncoding* encoding = nullptr;
    if ((variant >> 2) % 3 == 1)
        encoding = GUTF8Encoding::GetInstance();
    else if ((variant >> 2) % 3 == 2)
        encoding = GUnicodeEncoding::GetInstance();
    GBin2TextStream reader(buffered, encoding);

    GString text;
    // Every call either consumes input or reports the end, so the number of
    // calls is bounded by the input size.
    for (std::size_t calls = 0; calls <= 4 * size + 8; ++calls)
    {
        bool more;
        switch ((variant >> 5) % 4)
        {
        case 0:
            more = reader.ReadLine(text);
            break;
        case 1:
            if (!reader.ReadQuotedString(text))
                more = reader.ReadLine(text);
            else
                more = true;
            break;
        case 2:
            more = reader.ReadWord(text);
            break;
        default:
            reader.SkipWhitespace(true);
            if (!reader.ReadQuotedString(text))
                more = reader.ReadCharacters(3, text) > 0;
            else
                more = true;
            break;
        }
        if (!more)
            return 0;
        text.ConvertToUnicode();
    }
    std::abort(); // the reader stopped making progress
}
