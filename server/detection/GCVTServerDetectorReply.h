#pragma once

// Answers server-detection datagrams with the port of the SOAP service the
// asker needs: desktop clients learn the synchronisation port, the version
// spoken and whether theirs is supported; the administration application
// learns the management port, but only when its version is the server's.

#include <functional>

class GNUDPMessage;

class GCVTServerDetectorReply
{
public:
    // Read at every request: the port a SOAP server runs on, -1 when none.
    using PortSource = std::function<int()>;

    GCVTServerDetectorReply(int port, PortSource managementPort, PortSource synchronisationPort);
    virtual ~GCVTServerDetectorReply();
    GCVTServerDetectorReply(const GCVTServerDetectorReply&) = delete;
    GCVTServerDetectorReply& operator=(const GCVTServerDetectorReply&) = delete;

    // The UDP port answered on.
    int GetPort() const { return mPort; }

    // True when the reply's payload was set and is to be sent back. The
    // envelope's integers are left as they are. Never throws for any payload.
    bool HandleReply(const GNUDPMessage& request, GNUDPMessage& reply);

private:
    int mPort;
    PortSource mManagementPort;
    PortSource mSynchronisationPort;
};
