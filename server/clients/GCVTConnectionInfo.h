#pragma once

// One desktop client as the server knows it, or the activity record of a
// user whose client only asks for files. A copyable value.

#include "foundation/core/GBuffer.h"
#include "foundation/core/GDateTime.h"
#include "foundation/core/GTable.h"
#include "foundation/text/GString.h"

#include <cstdint>
#include <iosfwd>

// The name a client gives itself (user, callback URL text, port) together
// with the address its request came from. Every call to the client goes to
// that address, never to the URL text, so a client can only name itself.
struct GCVTClientKey
{
    GString mUserName;
    GBuffer mURL;
    int32_t mPort = -1;
    GBuffer mPeerAddress; // numeric IPv4 or IPv6 text, without brackets
};

struct GCVTConnectionInfo
{
    // The version an activity record carries.
    static constexpr int32_t kActivityMajorVersion = 1;
    static constexpr int32_t kActivityMinorVersion = 0;
    static constexpr int32_t kNoPort = -1;

    GString mUserName;
    GBuffer mURL;                   // as reported, without the port; empty in an activity record
    int32_t mPort = kNoPort;        // callback port; -1 in an activity record
    GTable<int32_t> mSubscriptions; // file-type codes, each once, in subscription order
    GDateTime mConnected;
    bool mDisconnected = false;
    GDateTime mDisconnectionTime;
    int32_t mMajorVersion = kActivityMajorVersion;
    int32_t mMinorVersion = kActivityMinorVersion;
    GString mAdditionalClientInfo;
    GBuffer mPeerAddress; // where the registration came from
    GDateTime mLastSeen;  // the last request that named this client

    bool IsActivityRecord() const
    {
        return mMajorVersion == kActivityMajorVersion && mMinorVersion == kActivityMinorVersion;
    }
    // Subscribed, connected and of a version that takes pushes.
    bool IsActive() const;
    // Same user, URL bytes and port; the peer address must match too.
    bool IsClient(const GCVTClientKey& key) const;
    // "http://" address ":" port; an IPv6 address goes in brackets.
    GBuffer GetCallbackEndpoint() const;
};

// The log form: user, URL, port, info and the times.
std::ostream& operator<<(std::ostream& stream, const GCVTConnectionInfo& info);
