#pragma once

// Server side of the synchronisation service. Derives from the generated
// skeleton and answers in the service's own wire form: the eight class
// results stand bare in the body under their class name and xsi:type;
// Ping, UnregisterClient and CheckStatus keep their response wrappers. One
// request per connection; an exception out of an operation becomes a server
// fault instead of ending the process. The operations stay pure virtual:
// the server's handlers define them, and copy().

#include "GCVCServiceSoapQCSynchronizeGeneratedService.h"

namespace GCVCServiceSoap
{

class QCSynchronizeService : public QCSynchronizeGeneratedService
{
public:
    QCSynchronizeService();
    QCSynchronizeService(const QCSynchronizeService& other);
    explicit QCSynchronizeService(soap_mode ioMode);
    QCSynchronizeService(soap_mode inMode, soap_mode outMode);

    // Serves the request of the accepted connection (or of the input
    // stream); 0 when an answer was sent, else the runtime's error.
    int serve() override;
    // Recognises the request element and runs its operation.
    int dispatch() override;

private:
    void SetLimits();
};

} // namespace GCVCServiceSoap
