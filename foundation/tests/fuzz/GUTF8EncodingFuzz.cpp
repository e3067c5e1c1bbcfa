// UTF-8 decoding against ICU: every input that ICU accepts as well-formed
// UTF-8 must decode to the same UTF-16 units (status 1, or 2 with a zero
// byte), every input ICU rejects must fail with status 4 and no output, and
// decoded text must come back byte for byte through UTF-16 -> UTF-8.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <unicode/ustring.h>

#include "foundation/core/GBuffer.h"
#include "foundation/text/GUTF8Encoding.h"
#include "foundation/text/GUnicodeEncoding.h"

namespace
{
bool Installed()
{
    GUnicodeEncoding::SetInstance(new GUnicodeEncoding);
    GUTF8Encoding::SetInstance(new GUTF8Encoding);
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool installed = Installed();
    (void)installed;
    if (size > 4096)
        return 0;

    GBuffer in(data, static_cast<int>(size));
    GBuffer units;
    int status = GUTF8Encoding::GetInstance()->ToUnicode(in, GUnicodeEncoding::GetInstance(), units);

    std::vector<UChar> expected(size + 1);
    int32_t length = 0;
    UErrorCode err = U_ZERO_ERROR;
    u_strFromUTF8(expected.data(), static_cast<int32_t>(expected.size()), &length,
                  reinterpret_cast<const char*>(data), static_cast<int32_t>(size), &err);

    if (U_FAILURE(err))
    {
        if (status != 4 || units.GetLength() != 0)
            std::abort();
        return 0;
    }
    bool hasZero = size > 0 && std::memchr(data, 0, size) != nullptr;
    if (status != (hasZero ? 2 : 1) || units.GetLength() != length * 2)
        std::abort();
    if (length > 0 && std::memcmp(units.GetData(), expected.data(), static_cast<size_t>(length) * 2) != 0)
        std::abort();
    if (GUTF8Encoding::GetInstance()->IsValid(in) != !hasZero)
        std::abort();

    GBuffer back;
    GUTF8Encoding::GetInstance()->ConvertFrom(units, GUnicodeEncoding::GetInstance(), back);
    if (!(back == in))
        std::abort();
    return 0;
}
