/*
 * Joins the program's WebSocket client interface to the kit's component. Calls from the program go
 * down to the kit through the interface's methods, and the kit's events come back through the Fire
 * methods, which pass them to the stored functions. The functions and the fragment buffer are
 * plain members; only the loop flag is atomic.
 */
#pragma once

#include "network/binding/WSClient.h"
#include "network/component/GNIPWorksComponent.h"
#include "network/websocket/GNWSClientImp.h"

#include <atomic>

// The WebSocket client over the kit's WSClient component. The mode is kept
// and changes nothing: a peer certificate is accepted on the kit's
// verification only.
class GNIPWorksWSClientImp : public GNWSClientImp, public GNIPWorksComponent<WSClient>
{
public:
    explicit GNIPWorksWSClientImp(int mode);
    ~GNIPWorksWSClientImp() override;

    void SetConnectedFunction(ConnectedFunction function) override;
    void SetMessageFunction(MessageFunction function) override;
    void SetDisconnectedFunction(DisconnectedFunction function) override;
    void SetErrorFunction(ErrorFunction function) override;
    void RunEventLoop() override;
    bool StopEventLoop() override;
    bool Connect(const GString& url) override;
    bool Disconnect() override;
    bool IsConnected() override;
    bool Send(const GBuffer& message, int type) override;
    GString GetMessages() override;
    void DoEvents() override;
    void SetProxy(const GString& server, const GString& user, const GString& password, int port) override;

    int FireConnected(int statusCode, const char* description) override;
    int FireDisconnected(int statusCode, const char* description) override;
    int FireDataIn(const char* data, int length, bool final) override;
    int FireSSLServerAuthentication(const char* status, int& accept) override;
    int FireError(int code, const char* description) override;

private:
    // Records the kit's last error as a message and returns false.
    bool Failed();

    [[maybe_unused]] int mMode; // kept; no mode relaxes the peer check
    // An empty function means that its event is not passed on.
    ConnectedFunction mOnConnected;
    MessageFunction mOnMessage;
    DisconnectedFunction mOnDisconnected;
    ErrorFunction mOnError;
    // Atomic because StopEventLoop may clear it from another thread while the loop runs.
    std::atomic<bool> mLoopRunning{false};
    // The fragments of a message whose final part has not arrived yet.
    GBuffer mPendingMessage;
};
