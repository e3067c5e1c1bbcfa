#pragma once

// A WebSocket client: received messages are delivered whole to the message
// function, connection changes and errors to theirs. The callbacks run on
// the thread that processes events (RunEventLoop or DoEvents).

#include "foundation/core/GBuffer.h"
#include "foundation/text/GString.h"

#include <functional>

class GNWSClientImp
{
public:
    using ConnectedFunction = std::function<void(int statusCode, const GString& description)>;
    using MessageFunction = std::function<void(const GBuffer& message)>;
    using DisconnectedFunction = std::function<void(int statusCode, const GString& description)>;
    using ErrorFunction = std::function<void(int errorCode, const GString& description)>;

    virtual ~GNWSClientImp() = default;

    // An empty function removes the callback.
    virtual void SetConnectedFunction(ConnectedFunction function) = 0;
    virtual void SetMessageFunction(MessageFunction function) = 0;
    virtual void SetDisconnectedFunction(DisconnectedFunction function) = 0;
    virtual void SetErrorFunction(ErrorFunction function) = 0;
    // Processes events until the connection is gone or StopEventLoop.
    virtual void RunEventLoop() = 0;
    // From any thread; true when a loop was running.
    virtual bool StopEventLoop() = 0;
    // ws:// or wss:// URL. False on failure, with the reason in GetMessages.
    virtual bool Connect(const GString& url) = 0;
    virtual bool Disconnect() = 0;
    virtual bool IsConnected() = 0;
    // Type 1: text, 2: binary.
    virtual bool Send(const GBuffer& message, int type) = 0;
    virtual GString GetMessages() = 0;
    // Handles what is ready without waiting.
    virtual void DoEvents() = 0;
    // An HTTP CONNECT proxy with Basic credentials (empty user: none).
    virtual void SetProxy(const GString& server, const GString& user, const GString& password, int port) = 0;
};
