// Packed web-link parameters from outside. The first byte picks whether the
// rest is the packed text itself or the dictionary text, which is then packed
// here (deflated and written in hexadecimal) so that the reader sees every
// kind of dictionary. A dictionary that decodes must pack and decode again,
// and from its first repacking on keep the same entries.
#include "foundation/core/GBuffer.h"
#include "foundation/core/GHashTable.h"
#include "foundation/io/GFlateEncode.h"
#include "foundation/io/GHexEncode.h"
#include "foundation/io/GMemoryInStream.h"
#include "foundation/io/GMemoryOutStream.h"
#include "foundation/io/StreamUtilities.h"
#include "foundation/system/GflWebLinks.h"
#include "foundation/text/GString.h"
#include "foundation/tests/fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

using fuzz::Check;

namespace
{

GBuffer Pack(const GBuffer& text)
{
    GBuffer out;
    GMemoryInStream source(text);
    GFlateEncode deflated(source, 9);
    GHexEncode hex(deflated, false);
    GMemoryOutStream target(out);
    CopyStream(hex, target);
    return out;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::StartFoundation();
    if (size < 1 || size > 8192)
        return 0;
    const GBuffer rest(data + 1, static_cast<int>(size - 1));
    const GBuffer packed = (data[0] & 1) ? Pack(rest) : rest;

    GflWebLinks::Parameters first;
    if (!GflWebLinks::DecodeParameters(first, packed))
    {
        Check(first.GetCount() == 0);
        return 0;
    }
    GBuffer repacked;
    Check(GflWebLinks::EncodeParameters(first, repacked));
    GflWebLinks::Parameters second;
    Check(GflWebLinks::DecodeParameters(second, repacked));
    // The first write may normalise (a zero character ends a value); from
    // then on the entries are a fixed point.
    Check(second.GetCount() <= first.GetCount());
    GBuffer again;
    Check(GflWebLinks::EncodeParameters(second, again));
    GflWebLinks::Parameters third;
    Check(GflWebLinks::DecodeParameters(third, again));
    Check(fuzz::SameEntries(second, third));
    return 0;
}
