// The tracker's calls to clients: the ping of a registration and the push of
// an update.

#include "foundation/errors/GException.h"
#include "foundation/system/GDumpInserters.h"
#include "foundation/system/GDumpStream.h"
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

// The port comes from the client's own data as a signed 32-bit number, so 0, a negative value or
// 65536 can arrive here; IsCallable turns them away before a connection is tried.
constexpr int32_t kLowestPort = 1;
constexpr int32_t kHighestPort = 65535;

// A registration waits for its ping on a synchronisation worker: a client
// that accepts and never answers must give the worker back soon.
constexpr ClientCall::TimeOuts kPingTimeOuts{5, 5, 5};
// Large pushes need long waits; a client that never answers is cut by the
// stop, and one that cannot be reached by the connect time-out.
constexpr ClientCall::TimeOuts kPushTimeOuts{3600, 3600, 30};

// One code covers a whole push, so SendUpdate gives each attachment of an update the same type. A
// code without a case of its own goes out as plain text.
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

// The length is passed along, so the key does not depend on a terminating zero. A null data
// pointer is swapped for "" because std::string must not be built from null.
std::string PeerKey(const GBuffer& peerAddress)
{
    return std::string(peerAddress.GetData() != nullptr ? peerAddress.GetData() : "",
                       static_cast<size_t>(peerAddress.GetLength()));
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
    // Preset to no answer, so a call that goes through without filling it still counts as failed.
    // Success needs both a completed call and Pong.
    GCVCServiceSoap::ControlEnum pong = GCVCServiceSoap::eControl_NoAnswer;
    const bool called = call.Call([&](ClientProxy& proxy) { return proxy.Ping(pong); }, "Sending ping");
    return called && pong == GCVCServiceSoap::eControl_Pong;
}

// A client known as disconnected returns false and its flag stays as it was; an unusable address
// or a failed call returns false and sets the flag. The tracker's mutex is not held here during
// the push, which may last up to an hour, so the entry can change or vanish meanwhile.
bool GCVTConnectionTracker::SendUpdate(const GCVTConnectionInfo& client,
                                       const GCVCServiceSoap::UpdateData& update,
                                       const GTable<GBuffer>& attachments, int32_t code)
{
    if (IsKnownDisconnected(client))
    {
        // Holding the log's mutex for the whole statement keeps other threads from writing between
        // its pieces.
        std::lock_guard<std::recursive_mutex> line(GDump::gDump.GetMutex());
        GDump::gDump << GDump::TimeStamp << " GCVTConnectionTracker: " << client
                     << " is not connected, no update sent" << std::endl;
        return false;
    }
    bool sent = false;
    if (IsCallable(client))
    {
        ClientCall call(client, kPushTimeOuts);
        call.EnableMime();
        const char* contentType = ContentTypeFor(code);
        // gSOAP keeps the pointer to the attachment's bytes and reads them while sending, so the
        // table must stay unchanged until the call returns. The cast only satisfies gSOAP's
        // non-const parameter.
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

// The address is the one the request came from, not one the client states, so the same name, URL
// and port from two addresses make two keys and two entries.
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
    // mValue carries the verdict onward: first the version check, then the ping, which is made
    // only if the version passed.
    result.mValue = IsSupportedClientVersion(client.mMajorVersion, client.mMinorVersion);
    if (result.mValue)
    {
        if (TakePingSlot(peerAddress))
        {
            // Outside the mutex: the ping may take its whole time-out.
            try
            {
                result.mValue = PingClient(record);
            }
            catch (...)
            {
                // Without this release a ping that throws would keep its place for good, and after
                // two of them the address would get no more pings. The exception also skips
                // RecordRegistration, so an earlier entry stays as it was.
                ReleasePingSlot(peerAddress);
                throw;
            }
            ReleasePingSlot(peerAddress);
        }
        else
        {
            std::lock_guard<std::recursive_mutex> line(GDump::gDump.GetMutex());
            GDump::gDump << GDump::TimeStamp << " GCVTConnectionTracker: " << kGreatestPingsPerPeer
                         << " pings to " << PeerLogText(peerAddress) << " under way, not pinging " << record
                         << std::endl;
            result.mValue = false;
        }
        // An unanswered ping and a missing ping slot give the client the same message; only the
        // log tells them apart.
        if (!result.mValue)
            result.mError = GLngString(kMsgClientNotReachable);
    }
    else
    {
        result.mError = GLngString(kMsgVersionNotSupported);
    }
    if (!result.mValue)
    {
        // The argument is added before the translation, which builds its text from mError as it
        // stands at that moment.
        result.mError.AddArgument(GString(client.mAdditionalClientInfo));
        TranslateError(result, client.mLanguageCode);
    }
    // Refused registrations are stored too, so a later SendUpdate finds the client disconnected
    // and skips the call. The record replaces the entry with the same key, even one that was
    // connected until now.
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
    // The entry pointer is good only while the mutex is held, so the record is copied inside the
    // block and the push runs after the lock is gone.
    GCVTConnectionInfo client;
    {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        const Entry* entry = mTable.FindCallback(userName, url, port);
        if (entry == nullptr)
            return false;
        client = entry->Info();
    }
    return SendUpdate(client, update, attachments, code);
}

// A new address starts at 0 through operator[]. With the limit of 2, the counts 0 and 1 are raised
// and give true, while 2 gives false and stays. Each true must be paired with one ReleasePingSlot.
bool GCVTConnectionTracker::TakePingSlot(const GBuffer& peerAddress)
{
    const std::string peer = PeerKey(peerAddress);
    std::lock_guard<std::mutex> lock(mPingMutex);
    int& underWay = mPingsUnderWay[peer];
    if (underWay >= kGreatestPingsPerPeer)
        return false;
    ++underWay;
    return true;
}

void GCVTConnectionTracker::ReleasePingSlot(const GBuffer& peerAddress)
{
    const std::string peer = PeerKey(peerAddress);
    std::lock_guard<std::mutex> lock(mPingMutex);
    const auto found = mPingsUnderWay.find(peer);
    // The count goes from 2 to 1 and stays, or from 1 to 0 and is erased, so the map holds only
    // addresses with pings under way.
    if (found != mPingsUnderWay.end() && --found->second <= 0)
        mPingsUnderWay.erase(found);
}

// A client without an entry gives false, so SendUpdate still tries to reach it. The lookup uses
// the full key, peer address included.
bool GCVTConnectionTracker::IsKnownDisconnected(const GCVTConnectionInfo& client)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    const Entry* entry =
        mTable.Find(GCVTClientKey{client.mUserName, client.mURL, client.mPort, client.mPeerAddress});
    return entry != nullptr && entry->Info().mDisconnected;
}
