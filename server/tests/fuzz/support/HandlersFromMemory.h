#pragma once

// One request read from memory, served by a skeleton with the server's own
// operations; the bytes it wrote back. A memory stream has no peer address.
// Each service has its own source, as the two services' generated
// declarations cannot share one.

#include <sstream>
#include <string>
#include <utility>

std::string ServeWithManagementHandlers(const std::string& request);
std::string ServeWithSynchronizeHandlers(const std::string& request);

// The service's handlers with the services of the tools layer.
template <class Service, class Services>
std::string ServeFromMemory(Services services, const std::string& request)
{
    std::istringstream in(request);
    std::ostringstream out;
    Service service(std::move(services));
    service.is = &in;
    service.os = &out;
    service.serve();
    service.destroy();
    return out.str();
}
