/*
 * Sends pings and file updates to a client through the generated proxy, adding an empty action and
 * a prepared endpoint to each call. The caller sets soap_endpoint first; it is read anew at every
 * call, so it may change between calls.
 */
#include "server/protocol/synchronize/QCClientSynchronizeProxy.h"

#include "protocol/soapenv/SoapEndpoint.h"
#include "protocol/soapenv/SoapLimits.h"

namespace GCVCServiceSoap
{

namespace
{

// Requests carry SOAPAction with an empty value; the runtime leaves the
// header out for a null action, which desktop SOAP 1.1 stacks may refuse.
const char kEmptyAction[] = "";

} // namespace

QCClientSynchronizeProxy::QCClientSynchronizeProxy()
{
    SetLimits();
}

QCClientSynchronizeProxy::QCClientSynchronizeProxy(soap_mode ioMode)
    : QCClientSynchronizeGeneratedProxy(ioMode)
{
    SetLimits();
}

QCClientSynchronizeProxy::QCClientSynchronizeProxy(soap_mode inMode, soap_mode outMode)
    : QCClientSynchronizeGeneratedProxy(inMode, outMode)
{
    SetLimits();
}

QCClientSynchronizeProxy::QCClientSynchronizeProxy(const struct soap& context)
    : QCClientSynchronizeGeneratedProxy(context)
{
    // The copied pointer would name the other context's endpoint, whose text this object does not
    // own.
    soap_endpoint = nullptr;
    SetLimits();
}

void QCClientSynchronizeProxy::SetLimits()
{
    ApplySoapLimits(this);
}

const char* QCClientSynchronizeProxy::PrepareEndpoint()
{
    // The member string outlives this function, so the returned text can rest in it.
    return PrepareSoapEndpoint(soap_endpoint, mEndpointURL);
}

int QCClientSynchronizeProxy::Ping(ControlEnum& outPong)
{
    // The qualified name picks the generated form that takes endpoint and action.
    return QCClientSynchronizeGeneratedProxy::Ping(PrepareEndpoint(), kEmptyAction, outPong);
}

int QCClientSynchronizeProxy::Update(const UpdateData& inFilesToUpdate, NoReturnValue& outResult)
{
    return QCClientSynchronizeGeneratedProxy::Update(PrepareEndpoint(), kEmptyAction, inFilesToUpdate,
                                                     outResult);
}

} // namespace GCVCServiceSoap
