// Splits arbitrary bytes as an answer's header line and status line, as any
// server may send them. A split name is never empty and neither part keeps a
// line end; a status code is 0 or three digits.

#include "network/kit/http/KitHTTPText.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    gnkit::KitHeaderLine header;
    if (gnkit::SplitHeaderLine(line, header))
    {
        if (header.mName.empty() || header.mName.size() + header.mValue.size() > size)
            std::abort();
        if (!header.mValue.empty() && (header.mValue.back() == '\n' || header.mValue.back() == '\r'))
            std::abort();
    }
    const int code = gnkit::StatusLineCode(line);
    if (code != 0 && (code < 100 || code > 999))
        std::abort();
    const std::string encoded = gnkit::EncodeURL(line);
    if (encoded.size() < size || encoded.size() > 3 * size)
        std::abort();
    const std::string cleaned = gnkit::WithoutURLCredentials(line);
    if (cleaned.size() > size)
        std::abort();
    return 0;
}
