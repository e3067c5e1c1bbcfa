#include "protocol/soapenv/SoapEndpoint.h"

std::string MakeSoapEndpointURL(const char* endpoint)
{
    if (endpoint == nullptr)
        return std::string();
    std::string url(endpoint);
    if (!url.empty() && url.find("://") == std::string::npos)
        url.insert(0, "http://");
    return url;
}

const char* PrepareSoapEndpoint(const char* endpoint, std::string& storage)
{
    if (endpoint == nullptr)
        return nullptr;
    // The returned pointer is valid only until storage changes or ends.
    storage = MakeSoapEndpointURL(endpoint);
    return storage.c_str();
}
