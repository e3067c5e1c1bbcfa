#pragma once

// The synchronisation SOAP server: desktop clients reach it on every
// interface of the machine.

#include "server/soap/GssSoapServer.h"
#include "server/handlers/GCVTSynchronizeHandlers.h"

#include <functional>

class GCVTClientSoapServer : public GssSoapServer<GCVTSynchronizeHandlers>
{
public:
    static constexpr char kDefaultPorts[] = "50905-50910";

    // The operations' services, asked for at each request; without a
    // source the operations find none.
    using ServicesSource = std::function<SynchronizeServices()>;

    explicit GCVTClientSoapServer(const GRangeList& ports, ServicesSource services = nullptr);
};
