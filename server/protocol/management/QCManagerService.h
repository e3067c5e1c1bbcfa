#pragma once

// Server side of the management service. Derives from the generated
// skeleton and answers in the service's own wire form: the result record
// stands bare in the body under its class name (derived results typed),
// SetPreferences answers with its response wrapper. One request per
// connection; an exception out of an operation becomes a server fault
// instead of ending the process. The operations stay pure virtual: the
// server's handlers define them, and copy().

#include "GCVAServiceSoapQCManagerGeneratedService.h"

namespace GCVAServiceSoap
{

class QCManagerService : public QCManagerGeneratedService
{
public:
    QCManagerService();
    QCManagerService(const QCManagerService& other);
    explicit QCManagerService(soap_mode ioMode);
    QCManagerService(soap_mode inMode, soap_mode outMode);

    // Serves the request of the accepted connection (or of the input
    // stream); 0 when an answer was sent, else the runtime's error.
    int serve() override;
    // Recognises the request element and runs its operation.
    int dispatch() override;

private:
    void SetLimits();
};

} // namespace GCVAServiceSoap
