// Reads arbitrary bytes as a string file. The reader must end on any input,
// and what it hands on must be whole: a table header before every entry.
#include "foundation/io/GBufferedInStreamDecorator.h"
#include "foundation/io/GMemoryInStream.h"
#include "foundation/prefs/GStringFileReaderBase.h"
#include "foundation/text/GBufferText.h"
#include "foundation/text/GString.h"
#include "foundation/tests/fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
class CheckingReader : public GStringFileReaderBase
{
public:
    CheckingReader() : GStringFileReaderBase(GPathName()) {}

protected:
    void BeginTable() override { mInTable = true; }
    void AddString(int /*id*/, const GString& text) override
    {
        if (!mInTable)
            std::abort();
        // Touch the text so that a broken one shows.
        GString copy(text);
        copy.ConvertToUnicode();
    }

private:
    bool mInTable = false;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::StartFoundationWithLFLineEnds();
    if (size < 1)
        return 0;
    // The first byte picks the chunk size of the buffered input.
    static const int kChunks[] = {512, 1024, 4096, 524288};
    const int chunk = kChunks[data[0] & 3];
    const GBuffer bytes(reinterpret_cast<const char*>(data + 1), static_cast<int>(size - 1));
    GMemoryInStream memory(bytes);
    GBufferedInStreamDecorator buffered(memory, chunk);
    CheckingReader reader;
    reader.Parse(buffered);
    return 0;
}
