#pragma once

// A management proxy for one call to the local server: it owns the text of
// its endpoint, "http://127.0.0.1:<port>".

#include "protocol/management/proxy/QCManagerProxy.h"

#include "foundation/core/GBuffer.h"

#include <string>

template <class Proxy> class ProxyWrapper : public Proxy
{
public:
    ProxyWrapper(int port, int receiveTimeoutSeconds, int sendTimeoutSeconds)
        : mEndpoint(("http://127.0.0.1:" + std::to_string(port)).c_str())
    {
        this->soap_endpoint = mEndpoint.GetCString();
        this->recv_timeout = receiveTimeoutSeconds;
        this->send_timeout = sendTimeoutSeconds;
    }
    ~ProxyWrapper() override { this->soap_endpoint = nullptr; }
    ProxyWrapper(const ProxyWrapper&) = delete;
    ProxyWrapper& operator=(const ProxyWrapper&) = delete;

    const GBuffer& GetEndpoint() const { return mEndpoint; }

private:
    GBuffer mEndpoint;
};

using GCVATManagerProxy = ProxyWrapper<GCVAServiceSoap::QCManagerProxy>;
