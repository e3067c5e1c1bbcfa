#include "server/handlers/SyncServerEndpoint.h"

#include "server/app/GCVToolsLayer.h"
#include "server/net/GNNetworkConfiguration.h"
#include "server/soap/GCVTClientSoapServer.h"

bool SyncServerEndpoint::Get(SyncServerEndpoint& out)
{
    GCVTClientSoapServer* server = GCVToolsLayer::GetClientSoapServer();
    if (server == nullptr)
        return false;
    out.mPort = server->GetPort();
    out.mAddress = server->GetHost();
    if (out.mAddress.IsEmpty())
        GNNetworkConfiguration().GetPrimaryAddress(out.mAddress);
    return true;
}
