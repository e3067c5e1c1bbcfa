#pragma once

// The synchronisation SOAP server: desktop clients reach it on every
// interface of the machine.

#include "server/soap/GssSoapServer.h"
#include "server/soap/QCSynchronizeHandlers.h"

class GCVTClientSoapServer : public GssSoapServer<QCSynchronizeHandlers>
{
public:
    static constexpr char kDefaultPorts[] = "50905-50910";

    explicit GCVTClientSoapServer(const GRangeList& ports);
};
