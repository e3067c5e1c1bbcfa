#pragma once

// A desktop client's callback service on 127.0.0.1: answers Ping with Pong
// and Update with success, and keeps every request it received, with the
// MIME parts of a push taken apart, for the test to look at. It can be told
// to hang pushes (take the request, never answer) and to go away (stop
// listening). Every wait is bounded.

#include "protocol/testsupport/LoopbackHttp.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class FakeDesktopClient
{
public:
    struct Part
    {
        std::string mContentType;
        std::string mTransferEncoding;
        std::string mContent;
    };

    struct Request
    {
        // The whole HTTP message as it arrived.
        std::string mMessage;
        // "Ping", "Update", or the body's first element otherwise.
        std::string mOperation;
        // The SOAP envelope: the body, or the first part of a MIME body.
        std::string mEnvelope;
        // The boundary of a MIME body; empty without one.
        std::string mBoundary;
        // The parts after the envelope, in their order.
        std::vector<Part> mAttachments;
    };

    FakeDesktopClient();
    ~FakeDesktopClient();
    FakeDesktopClient(const FakeDesktopClient&) = delete;
    FakeDesktopClient& operator=(const FakeDesktopClient&) = delete;

    // The listening port; it stays the same after GoAway.
    int GetPort() const { return mPort; }

    // From now on pushes are kept open and never answered (until the client
    // is destroyed).
    void HangUpdates() { mHangUpdates = true; }
    // Stops listening: later calls find the port closed.
    void GoAway();

    // The requests once at least count have arrived, or what came in time.
    std::vector<Request>
    WaitForRequests(size_t count,
                    std::chrono::milliseconds bound = std::chrono::milliseconds(soaptest::kWaitMilliseconds));
    std::vector<Request> GetRequests() const;
    // The pushes (Update requests) received so far, waiting for count.
    std::vector<Request>
    WaitForUpdates(size_t count,
                   std::chrono::milliseconds bound = std::chrono::milliseconds(soaptest::kWaitMilliseconds));

    // Takes an HTTP request apart into envelope and MIME parts.
    static Request Parse(const std::string& message);

private:
    void Serve();
    std::vector<Request> Updates() const;

    std::unique_ptr<soaptest::LoopbackListener> mListener;
    int mPort = 0;
    std::atomic<bool> mStop{false};
    std::atomic<bool> mHangUpdates{false};
    mutable std::mutex mMutex;
    std::condition_variable mChanged;
    std::vector<Request> mRequests;
    // Connections of hung pushes, closed at the end.
    std::vector<int> mHung;
    std::thread mThread;
};
