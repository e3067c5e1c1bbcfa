#pragma once

// The two services' servers made behind their common base: the generated
// declarations of the two services clash, so no source holds both types.

#include "server/handlers/HandlerServices.h"
#include "server/soap/GssSoapServerBase.h"

#include <functional>
#include <memory>
#include <string>

class GRangeList;

// The management server on the port list, for the administrators' group
// (the default group when empty); not started. Each request's operations
// use the services of the moment.
std::unique_ptr<GssSoapServerBase> MakeAppSoapServer(const GRangeList& ports, const std::string& adminGroup,
                                                     std::function<ManagerServices()> services);
// The synchronisation server on the port list, the same way; not started.
std::unique_ptr<GssSoapServerBase> MakeClientSoapServer(const GRangeList& ports,
                                                        std::function<SynchronizeServices()> services);
