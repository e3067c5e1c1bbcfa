#include "server/soap/GCVTClientSoapServer.h"

#include "server/soap/SoapServerFactory.h"

GCVTClientSoapServer::GCVTClientSoapServer(const GRangeList& ports)
    : GssSoapServer<GCVTSynchronizeHandlers>("QCSynchronize", "", GString(), ports)
{
}

std::unique_ptr<GssSoapServerBase> MakeClientSoapServer(const GRangeList& ports)
{
    return std::make_unique<GCVTClientSoapServer>(ports);
}
