// PDF date text from outside. A text the parser takes must agree with the
// validity test, and the value must write a text that reads back to the same
// moment and zone, and that writes the same text again.
#include "foundation/core/GBuffer.h"
#include "foundation/core/GDateTime.h"
#include "foundation/tests/fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

using fuzz::Check;

namespace
{

// The zones' offsets agree ("-00'00'" is written as "Z").
bool SameZone(const GDateTime& a, const GDateTime& b)
{
    return a.GetZoneSign() * (a.GetZoneHours() * 60 + a.GetZoneMinutes()) ==
           b.GetZoneSign() * (b.GetZoneHours() * 60 + b.GetZoneMinutes());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::StartFoundation();
    if (size > 256)
        return 0;
    const GBuffer text(data, static_cast<int>(size));
    GDateTime date;
    const GDateTime before = date;
    const int32_t form = date.SetPDFDate(text);
    Check(form == GDateTime::IsValidPDFDate(text));
    if (form == 0)
    {
        // A refused text leaves the value alone.
        Check(date == before && SameZone(date, before));
        return 0;
    }
    Check(form == 1 || form == 2);

    GBuffer written;
    date.GetPDFDate(written);
    GDateTime again;
    Check(again.SetPDFDate(written) == 1);
    Check(again == date);
    GBuffer rewritten;
    again.GetPDFDate(rewritten);
    Check(rewritten.GetLength() == written.GetLength() &&
          std::memcmp(rewritten.GetData(), written.GetData(), static_cast<size_t>(written.GetLength())) == 0);
    // The zone survives unless the year moved out of the four-digit form.
    if (date.GetYear() >= 1000 && date.GetYear() <= 9999)
        Check(SameZone(again, date));
    return 0;
}
