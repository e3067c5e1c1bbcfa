#include "server/handlers/SyncServerEndpoint.h"

#include "server/app/GCVToolsLayer.h"
#include "server/net/GNNetworkConfiguration.h"
#include "server/soap/GssSoapServerBase.h"

bool SyncServerEndpoint::Get(SyncServerEndpoint& out)
{
    GssSoapServerBase* server = GCVToolsLayer::GetClientSoapServer();
    if (server == nullptr)
        return false;
    out.mPort = server->GetPort();
    out.mAddress = server->GetHost();
    if (out.mAddress.IsEmpty())
        GNNetworkConfiguration().GetPrimaryAddress(out.mAddress);
    return true;
}
