#include "network/dns/GNIPWorksPingImp.h"

#include "network/binding/Ping.h"
#include "network/component/GNIPWorksComponent.h"

bool GNIPWorksPingImp::Ping(const GBuffer& host, int timeoutSeconds, int packetSize)
{
    try
    {
        GNIPWorksComponent<::Ping> component;
        const char* hostText = host.GetCString();
        if (component.SetRemoteHost(hostText) != 0)
            return false;
        component.SetPacketSize(packetSize);
        component.SetTimeout(timeoutSeconds);
        return component.PingHost(hostText) == 0;
    }
    catch (...)
    {
        // No kit, or no component: the host is not reachable from here.
        return false;
    }
}
