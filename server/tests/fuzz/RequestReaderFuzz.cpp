// Feeds arbitrary bytes, split at a point the input chooses, to the reader
// of HTTP requests: it never throws or crashes, keeps its bound, and a
// complete request is never longer than what was given.

#include "server/soap/GssRequestReader.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > 1 << 16)
        return 0;
    const size_t bound = 1 + data[0] * 64u;
    const size_t split = data[1] % (size - 1) + 2;
    GssRequestReader reader(bound);
    const char* bytes = reinterpret_cast<const char*>(data);
    GssRequestReader::State state = reader.Append(bytes + 2, split - 2);
    if (state == GssRequestReader::State::kIncomplete)
        state = reader.Append(bytes + split, size - split);
    if (reader.GetRequest().size() > bound || reader.GetRequest().size() > size)
        std::abort();
    return 0;
}
