/*
 * Runs the synchronisation operations over SOAP by giving the base class a factory that makes a
 * handlers object from the current services.
 */
#include "server/soap/GCVTClientSoapServer.h"

#include "server/soap/SoapServerFactory.h"

#include <utility>

GCVTClientSoapServer::GCVTClientSoapServer(const GRangeList& ports, ServicesSource services)
    : GssSoapServer<GCVTSynchronizeHandlers>("QCSynchronize", "", GString(), ports,
                                             [services = std::move(services)] {
                                                 // The source is called anew each time a handlers
                                                 // object is made, so services replaced later reach
                                                 // the next one.
                                                 return std::make_unique<GCVTSynchronizeHandlers>(
                                                     services ? services() : SynchronizeServices());
                                             })
{
}

std::unique_ptr<GssSoapServerBase> MakeClientSoapServer(const GRangeList& ports,
                                                        std::function<SynchronizeServices()> services)
{
    return std::make_unique<GCVTClientSoapServer>(ports, std::move(services));
}
