#pragma once

#include "foundation/core/GBuffer.h"
#include "network/binding/UDP.h"
#include "network/component/GNIPWorksComponent.h"
#include "network/udp/GNUDPClientImp.h"

class GNUDPClient;
class GNUDPClientCallbacks;

// The client component over the kit's UDP component. Received envelopes go
// to the callbacks; one they accept stops the owning client.
class GNIPWorksUDPClientImp : public GNUDPClientImp, public GNIPWorksComponent<UDP>
{
public:
    // Local port, remote host and port, and a shared local port.
    GNIPWorksUDPClientImp(GNUDPClient* owner, int localPort, const GBuffer& remoteHost, int remotePort,
                          GNUDPClientCallbacks* callbacks);

    bool Activate() override;
    void Deactivate() override;
    bool IsActive() override;
    void Send(const char* data, int length) override;
    void DoEvents() override;

    int FireError(int code, const char* description) override;
    int FireDataIn(const char* datagram, int length, const char* sourceAddress, int sourcePort) override;

private:
    GNUDPClient* mOwner;
    GNUDPClientCallbacks* mCallbacks;
};
