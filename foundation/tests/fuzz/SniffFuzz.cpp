// Content sniffing of bytes from outside, through a memory stream and through
// a decorator with small reads. The kind found must be one the sniffer
// names, its own test must confirm it, both ways of reading must agree, and
// the caller's stream must stay where it was.
#include "foundation/core/GBuffer.h"
#include "foundation/io/GBufferedInStreamDecorator.h"
#include "foundation/io/GMemoryInStream.h"
#include "foundation/io/GStreamSniffer.h"
#include "foundation/tests/fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::StartFoundation();
    if (size > 16384)
        return 0;
    const GBuffer bytes(data, static_cast<int>(size));
    GMemoryInStream memory(bytes);
    const int kind = GStreamSniffer::DetectKind(memory);
    Check(kind >= GStreamSniffer::kNotImplemented && kind <= GStreamSniffer::kXML);
    if (kind >= GStreamSniffer::kPDF)
        Check(GStreamSniffer::IsOfKind(memory, kind));
    // The sniffer read a clone: the stream still starts at its first byte.
    GBuffer first;
    Check(memory.Read(first, 1) == (size > 0 ? 1 : -1));
    memory.Rewind();

    GMemoryInStream again(bytes);
    GBufferedInStreamDecorator small(again, 3);
    Check(GStreamSniffer::DetectKind(small) == kind);
    for (int other = GStreamSniffer::kPDF; other <= GStreamSniffer::kXML; ++other)
        (void)GStreamSniffer::IsOfKind(memory, other);
    return 0;
}
