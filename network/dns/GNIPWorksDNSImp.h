#pragma once

// The DNS query over the kit's DNS component, which the object keeps for its
// whole life. One thread at a time.

#include "network/binding/DNS.h"
#include "network/component/GNIPWorksComponent.h"
#include "network/dns/GNDNSImp.h"

class GNIPWorksDNSImp : public GNDNSImp, public GNIPWorksComponent<DNS>
{
public:
    static constexpr int kQueryTimeoutSeconds = 5;

    GBuffer Query(const GBuffer& name) override;
    // Throws the component's last error as GNException (mapped message ID).
    [[noreturn]] void ThrowLastError();
};
