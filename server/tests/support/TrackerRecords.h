#pragma once

// Clients as the connection tracker keeps them, for its tests: a key and
// the record of a client of protocol 1.2 with that key.

#include "server/clients/GCVTConnectionInfo.h"

#include <string>

inline GCVTClientKey TrackerKey(const std::string& user, const std::string& url, int32_t port,
                                const std::string& peer = "127.0.0.1")
{
    return GCVTClientKey{GString(user.c_str()), GBuffer(url.c_str()), port, GBuffer(peer.c_str())};
}

inline GCVTConnectionInfo TrackerRecord(const GCVTClientKey& key)
{
    GCVTConnectionInfo info;
    info.mUserName = key.mUserName;
    info.mURL = key.mURL;
    info.mPort = key.mPort;
    info.mPeerAddress = key.mPeerAddress;
    info.mMajorVersion = 1;
    info.mMinorVersion = 2;
    return info;
}
