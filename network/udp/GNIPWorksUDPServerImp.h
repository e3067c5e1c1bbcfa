#pragma once

#include "network/binding/UDP.h"
#include "network/component/GNIPWorksComponent.h"
#include "network/udp/GNUDPServerImp.h"

class GNUDPServerCallbacks;

// The server component over the kit's UDP component: each envelope goes to
// the callbacks, and an accepted reply goes back to the request's sender.
class GNIPWorksUDPServerImp : public GNUDPServerImp, public GNIPWorksComponent<UDP>
{
public:
    explicit GNIPWorksUDPServerImp(GNUDPServerCallbacks* callbacks);

    bool Listen(int port) override;
    void Deactivate() override;
    void DoEvents() override;
    void Interrupt() override;

    int FireError(int code, const char* description) override;
    int FireDataIn(const char* datagram, int length, const char* sourceAddress, int sourcePort) override;

private:
    GNUDPServerCallbacks* mCallbacks;
};
