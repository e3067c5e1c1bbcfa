#pragma once

// The layer's wrapper over the kit's DNS component. It raises no events.

#include "network/binding/GNKitWrapper.h"

class DNS : public GNKitWrapper
{
public:
    DNS();

    int SetTimeout(int seconds) { return SetInteger(GNKitDNS::kTimeout, seconds); }
    int GetRecordCount() const { return static_cast<int>(GetInteger(GNKitDNS::kRecordCount)); }
    int SetRecordIndex(int index) { return SetInteger(GNKitDNS::kRecordIndex, index); }
    const char* GetRecordValue(int& outLength) const
    {
        return GetBytes(GNKitDNS::kRecordValue, 0, outLength);
    }
    // "address[:port]"; empty takes the system's DNS server.
    int SetDNSServer(const char* server) { return SetText(GNKitDNS::kDNSServer, server); }
    int Query(const char* name) { return CallWithText(GNKitDNS::kQuery, name); }
};
