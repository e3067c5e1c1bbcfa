/*
 * Runs one DNS lookup on the kept component and returns the first record's value, turning kit
 * failures into GNException.
 */
#include "network/dns/GNIPWorksDNSImp.h"

#include "network/errors/GNException.h"
#include "network/errors/GNKitErrorToMessageID.h"
#include "network/errors/GNMessageIDs.h"

namespace
{
// DNS codes are matched first: code 100 gives 10111222, the same ID Query throws for an empty
// result.
constexpr int kQueryFamilies =
    kGNKitFamilyDNS | kGNKitFamilyUDP | kGNKitFamilySecureConnection | kGNKitFamilySocket;
} // namespace

void GNIPWorksDNSImp::ThrowLastError()
{
    throw GNException(GNKitErrorToMessageID(GetLastErrorCode(), kQueryFamilies));
}

GBuffer GNIPWorksDNSImp::Query(const GBuffer& name)
{
    SetTimeout(kQueryTimeoutSeconds);
    if (DNS::Query(name.GetCString()) != 0)
        ThrowLastError();
    if (GetRecordCount() <= 0)
        throw GNException(kGNMsgNoRecordsFound);
    // Selects the record that GetRecordValue then reads; the count check above guarantees that
    // index 0 exists.
    SetRecordIndex(0);
    int length = 0;
    const char* value = GetRecordValue(length);
    return GBuffer(value, length);
}
