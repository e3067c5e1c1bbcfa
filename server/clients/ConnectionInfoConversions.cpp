/*
 * Copies connection records field by field into the management service's generated types; the list
 * form empties its output and passes each record through the single form.
 */
#include "server/clients/ConnectionInfoConversions.h"

#include "protocol/management/conversions/ManagementConversions.h"

void ConvertConnectionInfoToSoap(const GCVTConnectionInfo& in, GCVAServiceSoap::ConnectionInfo& out)
{
    ConvertStringToSoap(in.mUserName, out.mUserName);
    ConvertBufferToSoap(in.mURL, out.mIPAddress);
    ConvertDateTimeToSoap(in.mConnected, out.mConnected);
    // This flag tells whether the time below means a disconnection: a fresh registration already
    // carries its own time there.
    out.mHasDisconnected = in.mDisconnected;
    ConvertDateTimeToSoap(in.mDisconnectionTime, out.mDisconnected);
    ConvertStringToSoap(in.mAdditionalClientInfo, out.mAdditionalClientInfo);
}

void ConvertConnectionInfoListToSoap(const GTable<GCVTConnectionInfo>& in,
                                     std::vector<GCVAServiceSoap::ConnectionInfo>& out)
{
    out.clear();
    out.reserve(static_cast<size_t>(in.GetCount()));
    for (const GCVTConnectionInfo& connection : in)
    {
        out.emplace_back();
        ConvertConnectionInfoToSoap(connection, out.back());
    }
}
