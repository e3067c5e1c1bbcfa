#pragma once

// Answers server-detection datagrams with the port of the SOAP service the
// asker needs: desktop clients learn the synchronisation port, the version
// spoken and whether theirs is supported; the administration application
// learns the management port, but only when its version is the server's.

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

class GNUDPMessage;

class GCVTServerDetectorReply
{
public:
    // Read at every request: the port a SOAP server runs on, -1 when none.
    using PortSource = std::function<int()>;
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // Bytes of a payload that its log line shows.
    static constexpr size_t kLoggedPayloadBytes = 256;
    // Datagrams logged per second from one sender, and from all together;
    // a flood costs the log a few lines a second, not its payloads.
    static constexpr int kLoggedPerSender = 4;
    static constexpr int kLoggedPerSecond = 16;

    GCVTServerDetectorReply(int port, PortSource managementPort, PortSource synchronisationPort);
    virtual ~GCVTServerDetectorReply();
    GCVTServerDetectorReply(const GCVTServerDetectorReply&) = delete;
    GCVTServerDetectorReply& operator=(const GCVTServerDetectorReply&) = delete;

    // The UDP port answered on.
    int GetPort() const { return mPort; }

    // True when the reply's payload was set and is to be sent back. The
    // envelope's integers are left as they are. Never throws for any payload.
    bool HandleReply(const GNUDPMessage& request, GNUDPMessage& reply);

    // The time source of the log budget; the steady clock unless a test
    // sets another.
    void SetClock(Clock clock);

private:
    // Writes the datagram's log line when the budget of its sender and of
    // the second allows.
    void LogRequest(const GNUDPMessage& request);

    int mPort;
    PortSource mManagementPort;
    PortSource mSynchronisationPort;

    std::mutex mLogLock;
    Clock mClock;
    std::chrono::steady_clock::time_point mWindowStart;
    int mLoggedInWindow = 0;
    // The senders logged in the current second, with their counts; never
    // more than kLoggedPerSecond of them.
    std::vector<std::pair<std::string, int>> mSenders;
    uint64_t mNotLogged = 0;
};
