// Encoding names from outside (string files and settings name the encoding of
// their text). The bytes before the first line end are the name; an encoding
// found must be found again by that name (and by its own), and the rest of
// the input is converted through it to UTF-16 and back.
#include "foundation/core/GBuffer.h"
#include "foundation/text/GEncoding.h"
#include "foundation/text/GString.h"
#include "foundation/text/GUTF8Encoding.h"
#include "foundation/text/GUnicodeEncoding.h"
#include "foundation/tests/fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

using fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::StartFoundation();
    if (size > 4096)
        return 0;
    const void* end = std::memchr(data, '\n', size);
    const std::size_t nameLength = end != nullptr ? static_cast<const std::uint8_t*>(end) - data : size;
    const GBuffer name(data, static_cast<int>(nameLength));
    GEncoding* encoding = GetEncodingByName(name);
    if (encoding == nullptr)
        return 0;
    Check(GetEncodingByName(name) == encoding);
    // The built-in encodings carry the name they are found by; the platform's
    // Shift-JIS has a name of its own.
    if (fuzz::SameBytes(encoding->GetName(), name))
        Check(encoding->IsNamed(name));
    GEncoding* const byOwnName = GetEncodingByName(encoding->GetName());
    Check(byOwnName == nullptr || byOwnName == encoding);

    const std::size_t restStart = end != nullptr ? nameLength + 1 : size;
    const GBuffer text(data + restStart, static_cast<int>(size - restStart));
    GBuffer units;
    const int toStatus = encoding->ToUnicode(text, GUnicodeEncoding::GetInstance(), units);
    if (encoding != GUnicodeEncoding::GetInstance())
        Check(units.GetLength() % 2 == 0);
    GBuffer back;
    const int fromStatus = encoding->ConvertFrom(units, GUnicodeEncoding::GetInstance(), back);
    // Valid UTF-8 and UTF-16 convert without loss.
    if (toStatus == GEncoding::kStatusComplete && fromStatus == GEncoding::kStatusComplete &&
        (encoding == GUTF8Encoding::GetInstance() || encoding == GUnicodeEncoding::GetInstance()) &&
        encoding->IsValid(text))
        Check(fuzz::SameBytes(back, text));
    GString asText(text.GetData(), text.GetLength(), encoding);
    asText.ConvertToUnicode();
    return 0;
}
