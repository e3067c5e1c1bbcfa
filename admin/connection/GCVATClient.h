#pragma once

// Finds the local management server and makes the proxies through which
// every tool calls it.

#include "admin/connection/ProxyWrapper.h"

#include "foundation/core/GRangeList.h"

#include <QObject>

class GCVATClient : public QObject
{
    Q_OBJECT

public:
    // Where the detection request goes from and to, and how long replies
    // are awaited.
    static constexpr int kDetectionLocalPort = 45102;
    static constexpr int kDetectionServerPort = 45100;
    static constexpr int kDetectionSeconds = 5;
    static constexpr const char* kDefaultPortRange = "41500-41505";
    // Every call waits this long for its answer, and this long to send.
    static constexpr int kReceiveTimeoutSeconds = 300;
    static constexpr int kSendTimeoutSeconds = 5;
    // The version check of a candidate port answers at once or never.
    static constexpr int kCheckTimeoutSeconds = 5;

    explicit GCVATClient(QObject* parent = nullptr);

    // Chooses a server (a UDP announcement first, else a scan of the port
    // range) and stores its port. A candidate counts only when its port is
    // a TCP port and it answers GetVersion with our own version, since any
    // host can answer the request; when no announced port is one, the range
    // is scanned as if nothing had been announced. False, after telling the
    // user, when none answers or the user does not want the first of several.
    bool DetectServer();
    // Whether the server on the port answers GetVersion with our major and
    // minor version. Shows nothing.
    bool CheckServerVersion(int port);
    // A new proxy for the stored port; the caller deletes it.
    GCVATManagerProxy* CreateProxy() const;

    int GetPort() const { return mPort; }

    // For tests: other detection ports, range and time-out (0: no UDP step).
    void SetDetectionPorts(int localPort, int serverPort);
    void SetPortRange(const GRangeList& range) { mPortRange = range; }
    void SetDetectionSeconds(int seconds) { mDetectionSeconds = seconds; }

private:
    GCVATManagerProxy* CreateProxy(int receiveTimeoutSeconds) const;
    // Sends the detection request and collects the announced ports.
    void ListenForAnnouncements(GRangeList& ports) const;

    int mPort = 0;
    int mDetectionLocalPort = kDetectionLocalPort;
    int mDetectionServerPort = kDetectionServerPort;
    int mDetectionSeconds = kDetectionSeconds;
    GRangeList mPortRange{kDefaultPortRange};
};
