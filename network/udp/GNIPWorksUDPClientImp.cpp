/*
 * Connects a GNUDPClient to the IPWorks UDP component: the constructor only configures it, and
 * Activate opens it. Outgoing bytes pass through unchanged, while incoming datagrams are parsed
 * into messages for the callbacks, whose answer can stop the owner.
 */
#include "network/udp/GNIPWorksUDPClientImp.h"

#include "network/udp/GNRingDatagram.h"
#include "network/udp/GNUDPClient.h"
#include "network/udp/GNUDPClientCallbacks.h"

namespace
{
// Client and detection responder may share one machine's port.
constexpr const char* kShareLocalPort = "ShareLocalPort=true";
} // namespace

GNIPWorksUDPClientImp::GNIPWorksUDPClientImp(GNUDPClient* owner, int localPort, const GBuffer& remoteHost,
                                             int remotePort, GNUDPClientCallbacks* callbacks)
    : mOwner(owner), mCallbacks(callbacks)
{
    SetLocalPort(localPort);
    SetRemoteHost(remoteHost.GetCString());
    SetRemotePort(remotePort);
    Config(kShareLocalPort);
}

bool GNIPWorksUDPClientImp::Activate()
{
    // An already active component counts as success and is not activated again; otherwise the
    // library's result 0 means success.
    return UDP::IsActive() || UDP::Activate() == 0;
}

void GNIPWorksUDPClientImp::Deactivate()
{
    if (UDP::IsActive())
        UDP::Deactivate();
}

bool GNIPWorksUDPClientImp::IsActive()
{
    return UDP::IsActive();
}

void GNIPWorksUDPClientImp::Send(const char* data, int length)
{
    UDP::Send(data, length);
}

void GNIPWorksUDPClientImp::DoEvents()
{
    UDP::DoEvents();
}

int GNIPWorksUDPClientImp::FireError(int, const char*)
{
    return 0;
}

int GNIPWorksUDPClientImp::FireDataIn(const char* datagram, int length, const char* sourceAddress, int)
{
    GNUDPMessage message(kGNRingDefaultFirst, kGNRingDefaultSecond);
    // A datagram the parser rejects is dropped here and never reaches the callbacks.
    if (!ParseRingDatagram(datagram, length, sourceAddress, message))
        return 0;
    // HandleMessage returning true ends the listening. Stop then runs inside the library's event,
    // and no member is used after it.
    if (mCallbacks != nullptr && mCallbacks->HandleMessage(message) && mOwner != nullptr)
        mOwner->Stop();
    return 0;
}
