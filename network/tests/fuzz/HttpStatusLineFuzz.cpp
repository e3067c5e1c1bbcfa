// Scans arbitrary bytes as a status line and as a kit error text with a
// bracketed code, the two texts of the HTTP client that come from a peer.

#include "network/http/GNHTTPStatus.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    GNHTTPStatusLine status;
    if (GNParseHTTPStatusLine(text, status))
    {
        if (status.mCode < 100 || status.mCode > 599 || status.mVersion.empty())
            std::abort();
        if (status.mReason.find('*') != std::string::npos || status.mReason.size() > size)
            std::abort();
    }
    const int code = GNHTTPErrorCode(0, text);
    if (code != 0 && text.find('[') == std::string_view::npos &&
        text.find("Operation would block") == text.npos)
        std::abort();
    GNHTTPMessageID(code, (size & 1) != 0);
    return 0;
}
