#pragma once

// One request read from memory, served by a skeleton with the server's own
// operations; the bytes it wrote back. A memory stream has no peer address.
// Each service has its own source, as the two services' generated
// declarations cannot share one.

#include <sstream>
#include <string>

std::string ServeWithManagementHandlers(const std::string& request);
std::string ServeWithSynchronizeHandlers(const std::string& request);

template <class Service> std::string ServeFromMemory(const std::string& request)
{
    std::istringstream in(request);
    std::ostringstream out;
    Service service;
    service.is = &in;
    service.os = &out;
    service.serve();
    service.destroy();
    return out.str();
}
