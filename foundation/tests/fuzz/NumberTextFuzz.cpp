// Number text from outside, read as a text in ASCII, UTF-8 or UTF-16 (the
// first byte picks): every parser must cope, and a number it gives must print
// and parse back to itself.
#include "foundation/core/GBuffer.h"
#include "foundation/text/GASCIIEncoding.h"
#include "foundation/text/GString.h"
#include "foundation/text/GUTF8Encoding.h"
#include "foundation/text/GUnicodeEncoding.h"
#include "foundation/tests/fuzz/FuzzSupport.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

using fuzz::Check;

namespace
{

bool Close(double a, double b, double relative, double absolute)
{
    return std::fabs(a - b) <= absolute + relative * std::fabs(a);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::StartFoundation();
    if (size < 1 || size > 512)
        return 0;
    GEncoding* encoding = GASCIIEncoding::GetInstance();
    if (data[0] % 3 == 1)
        encoding = GUTF8Encoding::GetInstance();
    else if (data[0] % 3 == 2)
        encoding = GUnicodeEncoding::GetInstance();
    const GString text(reinterpret_cast<const char*>(data + 1), static_cast<int>(size - 1), encoding);

    (void)text.ToInt();
    const int i32 = text.ToInt32();
    Check(GString(i32).ToInt32() == i32);
    const long long i64 = text.ToInt64();
    Check(GString(i64).ToInt64() == i64);
    const double real = text.ToDouble();
    if (std::isfinite(real))
    {
        // Six fractional digits, fifteen digits, and a given precision.
        Check(Close(real, GBuffer(real).ToDouble(), 1e-15, 5e-7));
        GBuffer fifteen;
        fifteen.Assign(real);
        Check(Close(real, fifteen.ToDouble(), 1e-11, 0.0));
        Check(Close(real, GString(real, 3).ToDouble(), 1e-15, 5e-4));
    }

    // The byte-string parsers on the raw bytes.
    const GBuffer bytes(data + 1, static_cast<int>(size - 1));
    (void)bytes.ToLong();
    const int b32 = bytes.ToInt();
    Check(GBuffer(b32).ToInt() == b32);
    const long long b64 = bytes.ToInt64();
    Check(GBuffer(b64).ToInt64() == b64);
    (void)bytes.ToDouble();
    return 0;
}
