// The tracker's calls to clients: the ping of a registration and the push of
// an update.

#include "server/clients/GCVCProxyWrapper.h"
#include "server/clients/GCVTConnectionTracker.h"
#include "server/protocol/synchronize/QCClientSynchronizeProxy.h"

namespace
{
using ClientProxy = GCVCServiceSoap::QCClientSynchronizeProxy;
using ClientCall = GCVCProxyWrapper<ClientProxy>;

constexpr int32_t kLowestPort = 1;
constexpr int32_t kHighestPort = 65535;

constexpr ClientCall::TimeOuts kPingTimeOuts{30, 5, 30};
// Large pushes need long waits; a client that never answers is cut by the
// stop, and one that cannot be reached by the connect time-out.
constexpr ClientCall::TimeOuts kPushTimeOuts{3600, 3600, 30};

const char* ContentTypeFor(int32_t code)
{
    switch (code)
    {
    case 2:
    case 5:
    case 29:
    case 32:
    case 41:
        return "application/pdf";
    case 30:
    case 33:
    case 42:
        return "text/xml";
    default:
        return "text/plain";
    }
}

bool IsCallable(const GCVTConnectionInfo& client)
{
    return client.mPort >= kLowestPort && client.mPort <= kHighestPort && client.mPeerAddress.GetLength() > 0;
}
} // namespace

bool GCVTConnectionTracker::PingClient(const GCVTConnectionInfo& client)
{
    if (!IsCallable(client))
        return false;
    ClientCall call(client, kPingTimeOuts);
    GCVCServiceSoap::ControlEnum pong = GCVCServiceSoap::eControl_NoAnswer;
    const bool called = call.Call([&](ClientProxy& proxy) { return proxy.Ping(pong); }, "Sending ping");
    return called && pong == GCVCServiceSoap::eControl_Pong;
}

bool GCVTConnectionTracker::SendUpdate(const GCVTConnectionInfo& client,
                                       const GCVCServiceSoap::UpdateData& update,
                                       const GTable<GBuffer>& attachments, int32_t code)
{
    bool sent = false;
    if (IsCallable(client))
    {
        ClientCall call(client, kPushTimeOuts);
        call.EnableMime();
        const char* contentType = ContentTypeFor(code);
        for (const GBuffer& attachment : attachments)
            soap_set_mime_attachment(&call, const_cast<char*>(attachment.GetData()),
                                     static_cast<size_t>(attachment.GetLength()), SOAP_MIME_BINARY,
                                     contentType, nullptr, nullptr, nullptr);
        int result = -1;
        sent = call.Call([&](ClientProxy& proxy) { return proxy.Update(update, result); }, "Sending files");
    }
    if (!sent)
        MarkUpdateFailed(client);
    return sent;
}
