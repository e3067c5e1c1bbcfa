/*
 * Accepts plain WebSocket connections and reports them through events, all on the thread that
 * calls Do. Listen arms an accept, a finished handshake leads to Opened, and from there the read
 * loop of the connection raises data and close events. Nothing moves unless the loop runs, which
 * happens in the event processing method and also while Send waits, so events of other connections
 * can be raised during a Send. A connection closed locally moves from mClients to mClosing, where
 * it stays until its closing handshake has ended.
 */
#include "network/kit/ws/KitWSServer.h"

#include "network/kit/common/KitAsio.h"
#include "network/kit/common/KitErrors.h"

#include <boost/asio/ip/address.hpp>

#include <cerrno>

namespace gnkit
{
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace
{
using PlainConnection = WSConnectionOver<beast::tcp_stream>;

// Longest time one Send may hold the caller before the connection is dropped.
constexpr std::chrono::seconds kSendBound(30);
constexpr int kMaxPort = 65535;
} // namespace

KitWSServer::KitWSServer(GNKitEventSink sink, void* object) : KitComponent(sink, object) {}

KitWSServer::~KitWSServer()
{
    // Handlers still pending are not run after this, as nothing drives the loop again. mLoop is
    // declared before the acceptor and both lists, so it is destroyed after them.
    for (auto& entry : mClients)
        entry.second.mConnection->Abort();
    for (Closing& closing : mClosing)
        closing.mConnection->Abort();
    if (mAcceptor)
    {
        beast::error_code ignored;
        mAcceptor->close(ignored);
    }
}

void KitWSServer::DropClosed()
{
    for (auto it = mClosing.begin(); it != mClosing.end();)
    {
        // The close handler writes through the pointer to this flag, so the entry that owns the
        // flag may go only once it is true.
        if (*it->mDone)
        {
            it->mConnection->Abort();
            it = mClosing.erase(it);
        }
        else
            ++it;
    }
}

// The pointer holds until that client is erased; adding or erasing other clients does not move a
// map entry.
KitWSServer::Client* KitWSServer::Find(int id)
{
    const auto found = mClients.find(id);
    return found != mClients.end() ? &found->second : nullptr;
}

// For the properties of one connection, index is the connection identifier, not a position. An
// unknown identifier reads as 0, while an unknown property returns null and leaves outValue64
// untouched. The connection count covers mClients alone, without handshakes or closing
// connections.
void* KitWSServer::Get(int property, int index, int* /*outLength*/, int64_t* outValue64)
{
    long long value = 0;
    switch (property)
    {
    case GNKitWSServer::kConnectionCount:
        value = static_cast<long long>(mClients.size());
        break;
    case GNKitWSServer::kConnected:
    {
        const Client* client = Find(index);
        value = client != nullptr && client->mConnection->IsOpen() ? 1 : 0;
        break;
    }
    case GNKitWSServer::kMessageType:
    {
        const Client* client = Find(index);
        value = client != nullptr ? client->mMessageType : 0;
        break;
    }
    case GNKitWSServer::kLocalPort:
        value = mLocalPort;
        break;
    case GNKitWSServer::kListening:
        value = mAcceptor && mAcceptor->is_open() ? 1 : 0;
        break;
    default:
        return nullptr;
    }
    if (outValue64 != nullptr)
        *outValue64 = value;
    return IntegerResult(value);
}

int KitWSServer::Set(int property, int index, const void* value, int /*length*/)
{
    if (property != GNKitWSServer::kMessageType)
        return Fail(kGNKitErrorInvalidArgument);
    Client* client = Find(index);
    if (client == nullptr)
        return Fail(GNKitWSServer::kErrorNoSuchConnection, "No such connection");
    // The number travels in the pointer itself. It is stored unchecked; Send refuses a type that
    // is neither text nor binary.
    client->mMessageType = static_cast<long long>(reinterpret_cast<intptr_t>(value));
    return kGNKitOK;
}

int KitWSServer::Do(int method, int paramCount, void* params[], int lengths[], int64_t* /*outValue64*/)
{
    // Integers are passed as pointer values, so a null slot is simply 0. That is why the integer
    // slots are not tested for null below.
    auto integer = [&](int slot) { return static_cast<int>(reinterpret_cast<intptr_t>(params[slot])); };
    switch (method)
    {
    case GNKitWSServer::kConfig:
    {
        if (paramCount < 1 || params == nullptr || params[0] == nullptr)
            return Fail(kGNKitErrorInvalidArgument);
        // The verification setting is understood; the server speaks no TLS.
        const int result = ConfigureWS(static_cast<const char*>(params[0]), mSelectWaitMillis);
        return result != kGNKitOK ? Fail(result) : kGNKitOK;
    }
    case GNKitWSServer::kListen:
        if (paramCount < 2 || params == nullptr || params[0] == nullptr)
            return Fail(kGNKitErrorInvalidArgument);
        return Listen(static_cast<const char*>(params[0]), integer(1));
    case GNKitWSServer::kDisconnect:
        if (paramCount < 1 || params == nullptr)
            return Fail(kGNKitErrorInvalidArgument);
        return Disconnect(integer(0));
    case GNKitWSServer::kDoEvents:
        // Processing comes first because it may deliver a peer's close frame, which WatchClose
        // then puts under a time limit, and may set the flags that DropClosed looks for.
        // WatchClose only arms a timer and runs no handler, so mClients does not change during the
        // loop.
        mLoop.Process(mSelectWaitMillis);
        for (auto& entry : mClients)
            entry.second.mConnection->WatchClose();
        DropClosed();
        return kGNKitOK;
    case GNKitWSServer::kSend:
        if (paramCount < 2 || params == nullptr || lengths == nullptr || params[1] == nullptr ||
            lengths[1] < 0)
            return Fail(kGNKitErrorInvalidArgument);
        return Send(integer(0), static_cast<const char*>(params[1]), lengths[1]);
    default:
        return Fail(kGNKitErrorInvalidArgument);
    }
}

int KitWSServer::Listen(const std::string& host, int port)
{
    if (mAcceptor && mAcceptor->is_open())
        return Fail(ErrnoToCode(EISCONN));
    if (port < 0 || port > kMaxPort)
        return Fail(kGNKitErrorInvalidArgument);
    beast::error_code error;
    // Only literal addresses are parsed, with no name lookup, so "localhost" is refused. An empty
    // host listens on all IPv4 addresses.
    const asio::ip::address address = asio::ip::make_address(host.empty() ? "0.0.0.0" : host, error);
    if (error)
        return Fail(kGNKitErrorInvalidArgument, "Invalid local address");
    tcp::acceptor& acceptor = mAcceptor.emplace(mLoop.Context());
    const int listening = ListenOn(acceptor, tcp::endpoint(address, static_cast<unsigned short>(port)));
    if (listening != kGNKitOK)
    {
        // Without the reset a failed attempt would leave an acceptor behind that never listened.
        mAcceptor.reset();
        return Fail(listening);
    }
    // Read back from the socket because port 0 lets the system choose a free one.
    mLocalPort = acceptor.local_endpoint(error).port();
    Accept();
    return kGNKitOK;
}

void KitWSServer::Accept()
{
    mAcceptor->async_accept(
        [this](beast::error_code error, tcp::socket socket)
        {
            // The acceptor was closed, so the chain of accepts ends here. Other errors fall
            // through to the next Accept.
            if (error == asio::error::operation_aborted || !mAcceptor || !mAcceptor->is_open())
                return;
            // Handshakes count towards the limit, so they cannot overshoot it when they finish:
            // with 250 clients and 6 handshakes the sum is 256, the test fails, and the new socket
            // closes as it goes out of scope.
            if (!error && static_cast<int>(mClients.size()) + mHandshaking < kMaxConnections)
            {
                auto connection = std::make_shared<PlainConnection>(beast::tcp_stream(std::move(socket)));
                // Bounds the opening handshake, so a silent peer does not hold its place forever.
                // SetOpen replaces these values later.
                connection->Stream().set_option(
                    websocket::stream_base::timeout::suggested(beast::role_type::server));
                ++mHandshaking;
                connection->Stream().async_accept(
                    [this, connection](beast::error_code handshakeError)
                    {
                        --mHandshaking;
                        if (handshakeError)
                            return;
                        connection->SetOpen(beast::role_type::server);
                        // The identifier is taken only after a successful handshake, so failed
                        // ones leave no gaps.
                        Opened(mNextId++, connection);
                    });
            }
            Accept();
        });
}

void KitWSServer::Opened(int id, std::shared_ptr<WSConnection> connection)
{
    mClients[id].mConnection = connection;
    // This only starts the read; its handler runs in a later step of the loop, so the connected
    // event below precedes the first data event.
    connection->StartReading(
        [this, id](const char* data, size_t size, bool final)
        {
            // The data points into the connection's read buffer, which is emptied after this call,
            // so the sink must copy what it wants to keep. One piece is at most 64 KiB and fits an
            // int.
            void* params[] = {IntegerResult(id), const_cast<char*>(data), IntegerResult(final ? 1 : 0)};
            int paramLengths[] = {0, static_cast<int>(size), 0};
            RaiseEvent(GNKitWSServer::kEventDataIn, 3, params, paramLengths);
        },
        [this, id](int status, const std::string& reason, beast::error_code error)
        {
            // The connection leaves the list before anyone hears of it.
            const auto found = mClients.find(id);
            // This handler is stored inside the connection, so a reference is held while the list
            // entry goes.
            std::shared_ptr<WSConnection> closing;
            if (found != mClients.end())
            {
                closing = found->second.mConnection;
                mClients.erase(found);
            }
            // A normal close raises only the disconnected event. A lost connection raises the
            // error first, then disconnected with status 1006 and, lacking a reason from the peer,
            // the error text.
            if (error == websocket::error::message_too_big)
                RaiseError(id, kGNKitErrorMessageSize, WSErrorText(error));
            else if (error != websocket::error::closed)
                RaiseError(id, WSErrorCode(error), WSErrorText(error));
            RaiseDisconnected(id, status, reason.empty() ? WSErrorText(error) : reason);
        });
    void* params[] = {IntegerResult(id)};
    int paramLengths[] = {0};
    RaiseEvent(GNKitWSServer::kEventConnected, 1, params, paramLengths);
}

void KitWSServer::RaiseError(int id, int code, const std::string& text)
{
    // The event takes mutable pointers, hence the copy. The text goes out null-terminated with a
    // length of 0.
    std::string description = text;
    void* params[] = {IntegerResult(id), IntegerResult(code), description.data()};
    int paramLengths[] = {0, 0, 0};
    RaiseEvent(GNKitWSServer::kEventError, 3, params, paramLengths);
}

void KitWSServer::RaiseDisconnected(int id, int status, const std::string& reason)
{
    std::string description = reason;
    void* params[] = {IntegerResult(id), IntegerResult(status), description.data()};
    int paramLengths[] = {0, 0, 0};
    RaiseEvent(GNKitWSServer::kEventDisconnected, 3, params, paramLengths);
}

int KitWSServer::Send(int id, const char* data, int length)
{
    Client* client = Find(id);
    if (client == nullptr || !client->mConnection->IsOpen())
        return Fail(GNKitWSServer::kErrorNoSuchConnection, "No such connection");
    if (client->mMessageType != GNKitWS::kText && client->mMessageType != GNKitWS::kBinary)
        return Fail(kGNKitErrorInvalidArgument, "Unsupported message type");
    bool done = false;
    beast::error_code error;
    // Events raised while the loop runs below may erase the client entry, so client is not used
    // after the wait and the connection is held separately.
    const std::shared_ptr<WSConnection> connection = client->mConnection;
    connection->StartWrite(data, static_cast<size_t>(length), client->mMessageType == GNKitWS::kBinary, &done,
                           &error);
    if (!mLoop.RunUntil([&] { return done; }, kSendBound))
    {
        connection->Abort();
        // The write handler stores into done and error on this stack frame, so the loop runs on to
        // let the aborted write finish.
        mLoop.RunUntil([&] { return done; }, kWSCloseBound);
        return Fail(ErrnoToCode(ETIMEDOUT));
    }
    return error ? Fail(WSErrorCode(error), WSErrorText(error)) : kGNKitOK;
}

int KitWSServer::Disconnect(int id)
{
    const auto found = mClients.find(id);
    if (found == mClients.end())
        return Fail(GNKitWSServer::kErrorNoSuchConnection, "No such connection");
    // The flag lives on the heap so that its address, handed to StartClose, stays the same when
    // the entry is moved into the list.
    Closing closing{found->second.mConnection, std::make_unique<bool>(false)};
    mClients.erase(found);
    // The peer answers the close while events are processed; nobody waits here.
    closing.mConnection->StartClose(GNKitWS::kCloseNormal, closing.mDone.get());
    mClosing.push_back(std::move(closing));
    // StartClose marks the connection as not open, and its read loop then ends without calling the
    // closed handler, so the event is raised here.
    RaiseDisconnected(id, GNKitWS::kCloseNormal, "Closed by the local side");
    return kGNKitOK;
}
} // namespace gnkit
