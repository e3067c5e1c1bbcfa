#pragma once

// A WebSocket server (plain ws://): each connection has an identifier;
// received messages are delivered whole to the message function, one
// assembly per connection. Callbacks run on the thread that processes
// events (RunEventLoop or DoEvents).

#include "foundation/core/GBuffer.h"
#include "foundation/text/GString.h"

#include <functional>

class GNWSServerImp
{
public:
    using ConnectedFunction = std::function<void(int connectionId)>;
    using MessageFunction = std::function<void(const GBuffer& message)>;
    using DisconnectedFunction = std::function<void(int statusCode, const GString& description)>;
    using ErrorFunction = std::function<void(int errorCode, const GString& description)>;

    virtual ~GNWSServerImp() = default;

    virtual void SetConnectedFunction(ConnectedFunction function) = 0;
    virtual void SetMessageFunction(MessageFunction function) = 0;
    virtual void SetDisconnectedFunction(DisconnectedFunction function) = 0;
    virtual void SetErrorFunction(ErrorFunction function) = 0;
    // Processes events while connections are open, until StopEventLoop.
    virtual void RunEventLoop() = 0;
    // From any thread; true when a loop was running.
    virtual bool StopEventLoop() = 0;
    virtual bool Disconnect(int connectionId) = 0;
    virtual bool IsConnected(int connectionId) = 0;
    // Type 1: text, 2: binary.
    virtual bool Send(int connectionId, const GBuffer& message, int type) = 0;
    virtual GString GetMessages() = 0;
    // Handles what is ready (new connections too) without waiting.
    virtual void DoEvents() = 0;
    // Starts accepting connections on the local address and port (0: a
    // free one). False on failure, with the reason in GetMessages.
    virtual bool Listen(const GString& localAddress, int port) = 0;
    virtual int GetLocalPort() = 0;
};
