#include "server/soap/GCVTClientSoapServer.h"

#include "server/app/GCVToolsLayer.h"
#include "server/soap/SoapServerAccess.h"

GCVTClientSoapServer::GCVTClientSoapServer(const GRangeList& ports)
    : GssSoapServer<GCVTSynchronizeHandlers>("QCSynchronize", "", GString(), ports)
{
}

int GetSoapServerPort(const GCVTClientSoapServer* server)
{
    return server != nullptr ? server->GetPort() : -1;
}

void DeleteSoapServer(GCVTClientSoapServer* server)
{
    if (server != nullptr)
    {
        // The same bound as the teardown's wait for active objects.
        server->SetStopBound(GCVToolsLayer::GetStopBound());
        server->StopOrEndProcess();
    }
    delete server;
}

int StartClientSoapServer(const GRangeList& ports, std::function<void()> notifier)
{
    auto* server = new GCVTClientSoapServer(ports);
    server->SetFailureNotifier(std::move(notifier));
    GCVToolsLayer::SetClientSoapServer(server);
    GCVToolsLayer::GetClientSoapServer()->Start();
    return GCVToolsLayer::GetClientSoapServer()->GetPort();
}

void RaiseStoredFailure(GCVTClientSoapServer* server)
{
    if (server != nullptr)
        server->RaiseStoredFailure();
}
