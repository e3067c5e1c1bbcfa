#pragma once

// The synchronisation SOAP server: desktop clients reach it on every
// interface of the machine.

#include "server/soap/GssSoapServer.h"
#include "server/handlers/GCVTSynchronizeHandlers.h"

class GCVTClientSoapServer : public GssSoapServer<GCVTSynchronizeHandlers>
{
public:
    static constexpr char kDefaultPorts[] = "50905-50910";

    explicit GCVTClientSoapServer(const GRangeList& ports);
};
