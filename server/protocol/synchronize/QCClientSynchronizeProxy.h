#pragma once

// Client side of the client callback service: the server pings a desktop
// client and pushes changed files to it, as MIME attachments set on the
// context before Update. Keeps the generated messages; every call carries an
// empty SOAPAction, an endpoint without a scheme is taken as HTTP, and the
// answer is bounded in size.

#include "GCVCServiceSoapQCClientSynchronizeGeneratedProxy.h"

#include <string>

namespace GCVCServiceSoap
{

class QCClientSynchronizeProxy : public QCClientSynchronizeGeneratedProxy
{
public:
    QCClientSynchronizeProxy();
    explicit QCClientSynchronizeProxy(soap_mode ioMode);
    QCClientSynchronizeProxy(soap_mode inMode, soap_mode outMode);
    // Copies the context (modes, namespace table, settings); the endpoint
    // starts empty.
    explicit QCClientSynchronizeProxy(const struct soap& context);

    // The calls go to soap_endpoint; each returns 0 or the runtime's error.
    // A call that fails before its request was sent leaves the output as
    // the caller set it.
    int Ping(ControlEnum& outPong) override;
    int Update(const UpdateData& inFilesToUpdate, NoReturnValue& outResult) override;

    // The generated forms with an explicit endpoint and action stay usable.
    using QCClientSynchronizeGeneratedProxy::Ping;
    using QCClientSynchronizeGeneratedProxy::Update;

private:
    void SetLimits();
    // The endpoint of the call under way, kept for as long as the runtime
    // may look at it.
    const char* PrepareEndpoint();

    std::string mEndpointURL;
};

} // namespace GCVCServiceSoap
