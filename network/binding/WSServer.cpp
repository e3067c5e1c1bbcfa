/*
 * Wraps a kit WebSocket server object that handles many connections, told apart by a connection
 * number. Dispatch receives the events, checks their parameter counts and calls the virtual
 * handlers inside a guard, with the connection number first. Operations run through CallMethod,
 * which rethrows a failure the guard kept in mEventFailure once the kit is done. Properties are
 * read and set directly, using the connection number as index where they belong to one connection.
 */
#include "network/binding/WSServer.h"

#include "network/binding/GNKitEventGuard.h"

WSServer::WSServer() : mKit(GNKitComponent::kWSServer, &WSServer::Dispatch, this) {}

WSServer::~WSServer() = default;

int WSServer::Dispatch(void* object, int eventID, int paramCount, void* params[], int lengths[])
{
    WSServer& target = *static_cast<WSServer*>(object);
    return GNKitGuardedEvent(
        target, target.mEventFailure,
        [&](WSServer& server)
        {
            // The connection number fills slot 0 and moves the other values up by one. A
            // disconnect therefore needs three parameters here: connection, code and text. With
            // only two, the handler is not called.
            switch (eventID)
            {
            case GNKitWSServer::kEventConnected:
                return paramCount < 1 ? 0
                                      : server.FireConnected(static_cast<int>(GNKitIntegerParam(params[0])));
            case GNKitWSServer::kEventDisconnected:
                return paramCount < 3
                           ? 0
                           : server.FireDisconnected(static_cast<int>(GNKitIntegerParam(params[0])),
                                                     static_cast<int>(GNKitIntegerParam(params[1])),
                                                     static_cast<const char*>(params[2]));
            case GNKitWSServer::kEventDataIn:
                // The data sits in slot 1, so its length is lengths[1]; the two indexes must stay
                // the same.
                return paramCount < 3 ? 0
                                      : server.FireDataIn(static_cast<int>(GNKitIntegerParam(params[0])),
                                                          static_cast<const char*>(params[1]), lengths[1],
                                                          GNKitIntegerParam(params[2]) != 0);
            case GNKitWSServer::kEventError:
                return paramCount < 3 ? 0
                                      : server.FireError(static_cast<int>(GNKitIntegerParam(params[0])),
                                                         static_cast<int>(GNKitIntegerParam(params[1])),
                                                         static_cast<const char*>(params[2]));
            default:
                return 0;
            }
        });
}

int WSServer::CallMethod(int method, int paramCount, void* params[], int lengths[])
{
    // Handlers may run inside this call, on the same object, before it returns.
    const int result = mKit.Do(method, paramCount, params, lengths);
    // Has to follow the kit call directly: returning the result first would leave the failure
    // kept, to surface in a later, unrelated call.
    GNKitRethrowKept(mEventFailure);
    return result;
}

int WSServer::GetConnectionCount() const
{
    return static_cast<int>(mKit.GetInteger(GNKitWSServer::kConnectionCount));
}

bool WSServer::IsWSConnected(int connectionId) const
{
    // The second argument selects the connection; the port and the connection count are read
    // without one.
    return mKit.GetInteger(GNKitWSServer::kConnected, connectionId) != 0;
}

int WSServer::SetMessageType(int connectionId, int type)
{
    // The value comes before the index here, the reverse of this method's own parameters.
    return mKit.SetInteger(GNKitWSServer::kMessageType, type, connectionId);
}

int WSServer::GetListeningPort() const
{
    return static_cast<int>(mKit.GetInteger(GNKitWSServer::kLocalPort));
}

int WSServer::Config(const char* setting)
{
    void* params[] = {const_cast<char*>(setting)};
    int lengths[] = {0};
    return CallMethod(GNKitWSServer::kConfig, 1, params, lengths);
}

int WSServer::ListenOn(const char* host, int port)
{
    // Host and port share one array: the host as a pointer to text, the port as a number stored in
    // the pointer itself. The count passed below must match the array, here 2.
    void* params[] = {const_cast<char*>(host), GNKitIntegerValue(port)};
    int lengths[] = {0, 0};
    return CallMethod(GNKitWSServer::kListen, 2, params, lengths);
}

int WSServer::DisconnectKit(int connectionId)
{
    // The number is packed into the slot by value, so no variable has to outlive the call.
    void* params[] = {GNKitIntegerValue(connectionId)};
    int lengths[] = {0};
    return CallMethod(GNKitWSServer::kDisconnect, 1, params, lengths);
}

int WSServer::DoKitEvents()
{
    return CallMethod(GNKitWSServer::kDoEvents, 0, nullptr, nullptr);
}

int WSServer::SendBytes(int connectionId, const char* data, int length)
{
    // Null data is replaced by an empty string, so the kit gets a valid pointer for an empty
    // message.
    void* params[] = {GNKitIntegerValue(connectionId), const_cast<char*>(data != nullptr ? data : "")};
    // Lengths run parallel to the slots: 0 for the connection number, the byte count for the data.
    // Sending 10 bytes gives 0 and 10.
    int lengths[] = {0, length};
    return CallMethod(GNKitWSServer::kSend, 2, params, lengths);
}

const char* WSServer::GetLastError() const
{
    return mKit.GetLastError();
}

// This default and those below ignore the event and return 0, so a derived class overrides only
// what it needs.
int WSServer::FireConnected(int)
{
    return 0;
}

int WSServer::FireDisconnected(int, int, const char*)
{
    return 0;
}

int WSServer::FireDataIn(int, const char*, int, bool)
{
    return 0;
}

int WSServer::FireError(int, int, const char*)
{
    return 0;
}
