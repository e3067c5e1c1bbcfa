/*
 * Joins the program's WebSocket server interface to the kit's component. One object serves all its
 * connections, which the kit tells apart by an integer id that Send, Disconnect and IsConnected
 * take. The kit's events arrive through the Fire methods and go on to the stored functions, with
 * fragments held back until their message is complete.
 */
#pragma once

#include "network/binding/WSServer.h"
#include "network/component/GNIPWorksComponent.h"
#include "network/websocket/GNWSServerImp.h"

#include <atomic>
#include <map>

// The WebSocket server over the kit's WSServer component. Fragments are
// assembled per connection, so interleaved messages stay apart.
class GNIPWorksWSServerImp : public GNWSServerImp, public GNIPWorksComponent<WSServer>
{
public:
    explicit GNIPWorksWSServerImp(int mode);
    ~GNIPWorksWSServerImp() override;

    void SetConnectedFunction(ConnectedFunction function) override;
    void SetMessageFunction(MessageFunction function) override;
    void SetDisconnectedFunction(DisconnectedFunction function) override;
    void SetErrorFunction(ErrorFunction function) override;
    void RunEventLoop() override;
    bool StopEventLoop() override;
    bool Disconnect(int connectionId) override;
    bool IsConnected(int connectionId) override;
    bool Send(int connectionId, const GBuffer& message, int type) override;
    GString GetMessages() override;
    void DoEvents() override;
    bool Listen(const GString& localAddress, int port) override;
    int GetLocalPort() override;

    int FireConnected(int connectionId) override;
    int FireDisconnected(int connectionId, int statusCode, const char* description) override;
    int FireDataIn(int connectionId, const char* data, int length, bool final) override;
    int FireError(int connectionId, int code, const char* description) override;

private:
    // Records the kit's last error as a message and returns false, so it can end a failing call.
    bool Failed();

    [[maybe_unused]] int mMode; // kept; no mode relaxes the peer check
    // An empty function means that its event is not passed on.
    ConnectedFunction mOnConnected;
    MessageFunction mOnMessage;
    DisconnectedFunction mOnDisconnected;
    ErrorFunction mOnError;
    // Atomic because StopEventLoop may clear it from another thread while the loop runs.
    std::atomic<bool> mLoopRunning{false};
    // Unfinished messages by connection id. An entry appears with the first fragment and is erased
    // with the final one or on disconnection.
    std::map<int, GBuffer> mPendingMessages;
};
