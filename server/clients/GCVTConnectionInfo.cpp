#include "server/clients/GCVTConnectionInfo.h"

#include "foundation/system/GDumpInserters.h"

#include <ostream>

bool GCVTConnectionInfo::IsActive() const
{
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
    if (info.IsActivityRecord())
        return stream << info.mUserName << ": connected " << info.mConnected;
    stream << info.mUserName << "(" << info.mURL << ":" << info.mPort << ", " << info.mAdditionalClientInfo
           << "): connected " << info.mConnected;
    if (info.mDisconnected)
        stream << " disconnected " << info.mDisconnectionTime;
    return stream;
}
