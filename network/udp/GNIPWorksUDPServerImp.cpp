/*
 * Answers UDP requests. Listen binds the port, DoEvents lets the component process its events, and
 * FireDataIn parses a datagram, asks the callbacks for a reply and sends it back. Errors reported
 * through FireError are ignored.
 */
#include "network/udp/GNIPWorksUDPServerImp.h"

#include "network/udp/GNRingDatagram.h"
#include "network/udp/GNUDPServerCallbacks.h"

GNIPWorksUDPServerImp::GNIPWorksUDPServerImp(GNUDPServerCallbacks* callbacks) : mCallbacks(callbacks) {}

bool GNIPWorksUDPServerImp::Listen(int port)
{
    // An active component keeps the port it has, whatever port is asked for now.
    if (UDP::IsActive())
        return true;
    return SetLocalPort(port) == 0 && UDP::Activate() == 0;
}

void GNIPWorksUDPServerImp::Deactivate()
{
    if (UDP::IsActive())
        UDP::Deactivate();
}

void GNIPWorksUDPServerImp::DoEvents()
{
    UDP::DoEvents();
}

void GNIPWorksUDPServerImp::Interrupt()
{
    UDP::Interrupt();
}

int GNIPWorksUDPServerImp::FireError(int, const char*)
{
    return 0;
}

int GNIPWorksUDPServerImp::FireDataIn(const char* datagram, int length, const char* sourceAddress,
                                      int sourcePort)
{
    GNUDPMessage request(kGNRingDefaultFirst, kGNRingDefaultSecond);
    if (!ParseRingDatagram(datagram, length, sourceAddress, request))
        return 0;
    // A callback that sets only the payload sends the envelope integers -1 and 0.
    GNUDPMessage reply(kGNRingDefaultFirst, kGNRingDefaultSecond);
    if (mCallbacks == nullptr || !mCallbacks->HandleReply(request, reply))
        return 0;
    // Send takes no address, so the component must be aimed at the sender first.
    SetRemoteHost(sourceAddress);
    SetRemotePort(sourcePort);
    const GBuffer datagramOut = MakeRingDatagram(reply);
    return Send(datagramOut.GetData(), datagramOut.GetLength());
}
