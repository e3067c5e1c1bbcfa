#pragma once

// The connection records in the management service's types.

#include "foundation/core/GTable.h"
#include "server/clients/GCVTConnectionInfo.h"

#include "GCVAServiceSoapH.h"

#include <vector>

// The callback URL text as the client registered it (empty for a user's
// activity record), the times as PDF date text. Port, protocol version,
// subscriptions and the peer address stay on the server.
void ConvertConnectionInfoToSoap(const GCVTConnectionInfo& in, GCVAServiceSoap::ConnectionInfo& out);
void ConvertConnectionInfoListToSoap(const GTable<GCVTConnectionInfo>& in,
                                     std::vector<GCVAServiceSoap::ConnectionInfo>& out);
