// The tracker's calls to clients: the ping of a registration and the push of
// an update.

#include "foundation/errors/GException.h"
#include "server/clients/GCVCProxyWrapper.h"
#include "server/clients/GCVTConnectionTracker.h"
#include "server/protocol/synchronize/QCClientSynchronizeProxy.h"
#include "server/sync/GCVCBoolResult.h"
#include "server/sync/GCVCClientInfo.h"
#include "server/sync/GCVCUpdateData.h"
#include "server/sync/SyncConversions.h"
#include "server/sync/SyncMessages.h"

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

GCVTClientKey MakeClientKey(const GCVCClientInfo& client, const GBuffer& peerAddress)
{
    return GCVTClientKey{client.mUserName, client.mURL, client.mPort, peerAddress};
}

void TranslateError(GCVCBoolResult& result, const GString& language)
{
    result.mError.GetText(language, result.mTranslatedError);
}

GCVCBoolResult GCVTConnectionTracker::RegisterClient(const GCVCClientInfo& client, const GBuffer& peerAddress)
{
    try
    {
        CheckStoredTexts(client.mUserName, client.mURL, client.mAdditionalClientInfo);
    }
    catch (const GException& refusal)
    {
        GCVCBoolResult refused;
        refused.mError = refusal.GetMessage();
        TranslateError(refused, client.mLanguageCode);
        return refused;
    }
    GCVTConnectionInfo record;
    record.mUserName = client.mUserName;
    record.mURL = client.mURL;
    record.mPort = client.mPort;
    record.mMajorVersion = client.mMajorVersion;
    record.mMinorVersion = client.mMinorVersion;
    record.mAdditionalClientInfo = client.mAdditionalClientInfo;
    record.mPeerAddress = peerAddress;

    GCVCBoolResult result;
    result.mValue = IsSupportedClientVersion(client.mMajorVersion, client.mMinorVersion);
    if (result.mValue)
    {
        // Outside the mutex: the ping may take its whole time-out.
        result.mValue = PingClient(record);
        if (!result.mValue)
            result.mError = GLngString(kMsgClientNotReachable);
    }
    else
    {
        result.mError = GLngString(kMsgVersionNotSupported);
    }
    if (!result.mValue)
    {
        result.mError.AddArgument(GString(client.mAdditionalClientInfo));
        TranslateError(result, client.mLanguageCode);
    }
    record.mDisconnected = !result.mValue;
    RecordRegistration(record);
    return result;
}

bool GCVTConnectionTracker::SendUpdate(const GCVTConnectionInfo& client, const GCVCUpdateData& update,
                                       const GTable<GBuffer>& attachments, int32_t code)
{
    GCVCServiceSoap::UpdateData wire;
    ConvertUpdateDataToSoap(update, wire);
    return SendUpdate(client, wire, attachments, code);
}

bool GCVTConnectionTracker::SendUpdate(const GString& userName, const GBuffer& url, int32_t port,
                                       const GCVCUpdateData& update, const GTable<GBuffer>& attachments,
                                       int32_t code)
{
    GCVTConnectionInfo client;
    bool found = false;
    {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        for (const Entry& entry : mEntries)
        {
            if (entry.mInfo.mPort == port && entry.mInfo.mURL == url && entry.mInfo.mUserName == userName)
            {
                client = entry.mInfo;
                found = true;
                break;
            }
        }
    }
    return found && SendUpdate(client, update, attachments, code);
}
