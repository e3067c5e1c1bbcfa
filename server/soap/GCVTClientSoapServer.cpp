#include "server/soap/GCVTClientSoapServer.h"

GCVTClientSoapServer::GCVTClientSoapServer(const GRangeList& ports)
    : GssSoapServer<QCSynchronizeHandlers>("QCSynchronize", "", GString(), ports)
{
}
