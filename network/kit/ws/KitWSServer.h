#pragma once

// The kit's WebSocket server: plain ws:// on one local address. Every
// accepted connection gets an identifier (from 1, never reused); its data,
// close and errors are raised with that identifier while events are
// processed. At most kMaxConnections are open; more are turned away.

#include "network/kit/common/KitComponent.h"
#include "network/kit/ws/KitWSCommon.h"
#include "network/kit/ws/KitWSConnection.h"

#include <boost/asio/ip/tcp.hpp>

#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace gnkit
{
class KitWSServer : public KitComponent
{
public:
    static constexpr int kMaxConnections = 256;

    KitWSServer(GNKitEventSink sink, void* object);
    ~KitWSServer() override;

    void* Get(int property, int index, int* outLength, int64_t* outValue64) override;
    int Set(int property, int index, const void* value, int length) override;
    int Do(int method, int paramCount, void* params[], int lengths[], int64_t* outValue64) override;

private:
    struct Client
    {
        std::shared_ptr<WSConnection> mConnection;
        long long mMessageType = GNKitWS::kText;
    };

    int Listen(const std::string& host, int port);
    void Accept();
    void Opened(int id, std::shared_ptr<WSConnection> connection);
    int Disconnect(int id);
    int Send(int id, const char* data, int length);
    Client* Find(int id);
    void RaiseError(int id, int code, const std::string& text);
    void RaiseDisconnected(int id, int status, const std::string& reason);
    void DropClosed();

    WSEventLoop mLoop;
    int mSelectWaitMillis = 0;
    int mNextId = 1;
    int mHandshaking = 0;
    std::optional<boost::asio::ip::tcp::acceptor> mAcceptor;
    int mLocalPort = 0;
    std::map<int, Client> mClients;
    // Connections whose closing handshake is under way; they end with it
    // or with the handshake time-out, and are no longer counted.
    struct Closing
    {
        std::shared_ptr<WSConnection> mConnection;
        std::unique_ptr<bool> mDone;
    };
    std::list<Closing> mClosing;
};
} // namespace gnkit
