#include "server/soap/GCVTClientSoapServer.h"

#include "server/soap/SoapServerAccess.h"

GCVTClientSoapServer::GCVTClientSoapServer(const GRangeList& ports)
    : GssSoapServer<QCSynchronizeHandlers>("QCSynchronize", "", GString(), ports)
{
}

int GetSoapServerPort(const GCVTClientSoapServer* server)
{
    return server != nullptr ? server->GetPort() : -1;
}

void DeleteSoapServer(GCVTClientSoapServer* server)
{
    delete server;
}
