#pragma once

// The kit's WebSocket client: ws:// or wss:// (peers verified against the
// system store and the host name), directly or through an HTTP CONNECT
// proxy with Basic credentials. Connect, Send and Disconnect are bounded;
// received data is handed on while events are processed.

#include "network/kit/common/KitComponent.h"
#include "network/kit/ws/KitWSCommon.h"
#include "network/kit/ws/KitWSConnection.h"

#include <boost/asio/ssl/context.hpp>

#include <memory>
#include <optional>
#include <string>

namespace gnkit
{
class KitWSClient : public KitComponent
{
public:
    KitWSClient(GNKitEventSink sink, void* object);
    ~KitWSClient() override;

    void* Get(int property, int index, int* outLength, int64_t* outValue64) override;
    int Set(int property, int index, const void* value, int length) override;
    int Do(int method, int paramCount, void* params[], int lengths[], int64_t* outValue64) override;

private:
    struct Target;
    int Connect(const std::string& url);
    int Disconnect();
    int Send(const char* data, int length);
    bool IsConnected() const { return mConnection != nullptr && mConnection->IsOpen(); }
    int ProxyFor(const Target& target, std::string& host, std::string& port, std::string& credentials) const;
    void StartReading();
    void RaiseError(int code, const std::string& text);
    void RaiseDisconnected(int status, const std::string& reason);

    WSEventLoop mLoop;
    std::optional<boost::asio::ssl::context> mTLS;
    int mSelectWaitMillis = 0;
    long long mMessageType = GNKitWS::kText;
    bool mProxyFromEnvironment = false;
    std::string mProxyServer;
    int mProxyPort = 0;
    std::string mProxyUser;
    std::string mProxyPassword;
    long long mProxySSL = 0;
    // Last: it goes before the loop it lives on.
    std::shared_ptr<WSConnection> mConnection;
};
} // namespace gnkit
