/*
 * Decides whether a connection record can take pushes and whether it matches a key, builds the
 * endpoint for calls to the client and writes the record's log form.
 */
#include "server/clients/GCVTConnectionInfo.h"

#include "foundation/system/GDumpInserters.h"
#include "server/net/PeerLogText.h"

#include <ostream>

bool GCVTConnectionInfo::IsActive() const
{
    // An activity record has version 1.0, so the minor version test rejects it whatever its other
    // fields hold.
    return !mSubscriptions.IsEmpty() && !mDisconnected && mMajorVersion == 1 && mMinorVersion > 0;
}

bool GCVTConnectionInfo::IsClient(const GCVTClientKey& key) const
{
    return mPort == key.mPort && mURL == key.mURL && mUserName == key.mUserName &&
           mPeerAddress == key.mPeerAddress;
}

GBuffer GCVTConnectionInfo::GetCallbackEndpoint() const
{
    GBuffer endpoint("http://");
    // A colon occurs in numeric IPv6 text but not in IPv4. Without the brackets the port could not
    // be told from the last group of the address.
    const bool ipv6 = mPeerAddress.FindChar(':') >= 0;
    if (ipv6)
        endpoint.Append("[", 1);
    endpoint.Append(mPeerAddress.GetData(), mPeerAddress.GetLength());
    if (ipv6)
        endpoint.Append("]", 1);
    endpoint.Append(":", 1);
    const GBuffer port(mPort);
    endpoint.Append(port.GetData(), port.GetLength());
    return endpoint;
}

std::ostream& operator<<(std::ostream& stream, const GCVTConnectionInfo& info)
{
    // Every text here is the client's own.
    if (info.IsActivityRecord())
        return stream << PeerLogText(info.mUserName) << ": connected " << info.mConnected;
    stream << PeerLogText(info.mUserName) << "(" << PeerLogText(info.mURL) << ":" << info.mPort << ", "
           << PeerLogText(info.mAdditionalClientInfo) << "): connected " << info.mConnected;
    if (info.mDisconnected)
        stream << " disconnected " << info.mDisconnectionTime;
    return stream;
}
