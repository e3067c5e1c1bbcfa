/*
 * Small rules without state of their own: the counter, buffer and accept flag they change belong
 * to the caller and come in by reference.
 */
#include "network/http/GNHTTPTransferRules.h"
#include "foundation/text/GUTF8Encoding.h"
#include "foundation/text/GStdStringBridge.h"

#include "network/errors/GNException.h"
#include "network/component/GNKitText.h"
#include "network/errors/GNMessageIDs.h"

#include <algorithm>

namespace
{
}

int64_t GNHTTPProgressValue(int64_t base, int64_t maximum, int percent)
{
    // 128 bits, because both the difference of two 64-bit values and its product with the
    // percentage can exceed 64 bits. Base 50, maximum 250 and 25 percent give 100.
    const __int128 span = static_cast<__int128>(maximum) - base;
    if (span <= 0)
        return base + percent;
    const __int128 value = base + span * percent / 100;
    return value > INT64_MAX ? INT64_MAX : value < INT64_MIN ? INT64_MIN : static_cast<int64_t>(value);
}

void GNHTTPAppendCapped(GBuffer& buffer, int cap, const char* data, int length)
{
    if (data == nullptr || length <= 0)
        return;
    // With cap 10 and 8 bytes held, a piece of 5 adds 2; a buffer already at the cap takes
    // nothing.
    const int take = cap <= 0 ? length : std::min(length, cap - buffer.GetLength());
    if (take > 0)
        buffer.Append(data, take);
}

void GNHTTPAcceptCertificate(const std::string& status, bool& accept)
{
    accept = status == "OK";
    if (!accept)
        throw GNException(kGNMsgCertificateError, ToGString(status, GUTF8Encoding::GetInstance()), GString());
}

void GNHTTPCountRedirect(int& countdown, bool& accept)
{
    // accept is only ever cleared here; above zero the caller's value stands.
    if (countdown == 0)
        accept = false;
    --countdown;
}
