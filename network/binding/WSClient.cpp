/*
 * Wraps a kit WebSocket client object and delivers its events to virtual handlers. The constructor
 * registers Dispatch with the object's address; for each event Dispatch checks the parameter
 * count, unpacks the slots and calls the handler inside a guard. Methods that run a kit operation
 * go through CallMethod, which shares mEventFailure with that guard and rethrows what it kept.
 * Property setters and getters go straight to the kit object.
 */
#include "network/binding/WSClient.h"

#include "network/binding/GNKitEventGuard.h"

WSClient::WSClient() : mKit(GNKitComponent::kWSClient, &WSClient::Dispatch, this) {}

WSClient::~WSClient() = default;

int WSClient::Dispatch(void* object, int eventID, int paramCount, void* params[], int lengths[])
{
    WSClient& target = *static_cast<WSClient*>(object);
    return GNKitGuardedEvent(
        target, target.mEventFailure,
        [&](WSClient& client)
        {
            // An event with too few parameters, or with an unknown number, returns 0 without
            // calling a handler.
            switch (eventID)
            {
            case GNKitWSClient::kEventConnected:
                return paramCount < 2 ? 0
                                      : client.FireConnected(static_cast<int>(GNKitIntegerParam(params[0])),
                                                             static_cast<const char*>(params[1]));
            case GNKitWSClient::kEventDisconnected:
                return paramCount < 2
                           ? 0
                           : client.FireDisconnected(static_cast<int>(GNKitIntegerParam(params[0])),
                                                     static_cast<const char*>(params[1]));
            case GNKitWSClient::kEventDataIn:
                // The length is that of slot 0, the data. Slot 1 holds the final flag as a number,
                // and any nonzero value counts as true.
                return paramCount < 2 ? 0
                                      : client.FireDataIn(static_cast<const char*>(params[0]), lengths[0],
                                                          GNKitIntegerParam(params[1]) != 0);
            case GNKitWSClient::kEventSSLServerAuthentication:
            {
                if (paramCount < 2)
                    return 0;
                // Here the slot holds the flag itself, not a pointer to it, so the handler works
                // on a local copy.
                int accept = static_cast<int>(GNKitIntegerParam(params[1]));
                const int result =
                    client.FireSSLServerAuthentication(static_cast<const char*>(params[0]), accept);
                // Without this store the handler's decision would stay in the local variable. If
                // the handler throws, the store is skipped and the slot keeps the kit's value.
                params[1] = GNKitIntegerValue(accept);
                return result;
            }
            case GNKitWSClient::kEventError:
                return paramCount < 2 ? 0
                                      : client.FireError(static_cast<int>(GNKitIntegerParam(params[0])),
                                                         static_cast<const char*>(params[1]));
            default:
                return 0;
            }
        });
}

// Takes the arrays as the kit expects them: paramCount entries in both, or null for both when the
// count is 0.
int WSClient::CallMethod(int method, int paramCount, void* params[], int lengths[])
{
    const int result = mKit.Do(method, paramCount, params, lengths);
    // Checked only once the kit has returned, when no kit frames are left to unwind through. If a
    // failure was kept, it is thrown and the result code is lost.
    GNKitRethrowKept(mEventFailure);
    return result;
}

bool WSClient::IsWSConnected() const
{
    return mKit.GetInteger(GNKitWSClient::kConnected) != 0;
}

int WSClient::SetMessageType(int type)
{
    return mKit.SetInteger(GNKitWSClient::kMessageType, type);
}

int WSClient::SetProxyFromEnvironment(bool enable)
{
    // The kit takes switches as integers, so the bool becomes 1 or 0.
    return mKit.SetInteger(GNKitWSClient::kProxyFromEnvironment, enable ? 1 : 0);
}

int WSClient::SetProxyServer(const char* server)
{
    return mKit.SetText(GNKitWSClient::kProxyServer, server);
}

int WSClient::SetProxyPort(int port)
{
    return mKit.SetInteger(GNKitWSClient::kProxyPort, port);
}

int WSClient::SetProxyUser(const char* user)
{
    return mKit.SetText(GNKitWSClient::kProxyUser, user);
}

int WSClient::SetProxyPassword(const char* password)
{
    return mKit.SetText(GNKitWSClient::kProxyPassword, password);
}

int WSClient::SetProxySSL(int mode)
{
    return mKit.SetInteger(GNKitWSClient::kProxySSL, mode);
}

int WSClient::Config(const char* setting)
{
    // The cast drops const only to fit the untyped slot.
    void* params[] = {const_cast<char*>(setting)};
    int lengths[] = {0};
    return CallMethod(GNKitWSClient::kConfig, 1, params, lengths);
}

int WSClient::ConnectTo(const char* url)
{
    void* params[] = {const_cast<char*>(url)};
    int lengths[] = {0};
    return CallMethod(GNKitWSClient::kConnect, 1, params, lengths);
}

int WSClient::DisconnectKit()
{
    return CallMethod(GNKitWSClient::kDisconnect, 0, nullptr, nullptr);
}

int WSClient::DoKitEvents()
{
    // An exception thrown by a handler during this call comes out here, in the caller of
    // DoKitEvents.
    return CallMethod(GNKitWSClient::kDoEvents, 0, nullptr, nullptr);
}

int WSClient::SendBytes(const char* data, int length)
{
    // Null data becomes an empty string, so an empty message, null with length 0, still gives the
    // kit a valid pointer.
    void* params[] = {const_cast<char*>(data != nullptr ? data : "")};
    int lengths[] = {length};
    return CallMethod(GNKitWSClient::kSend, 1, params, lengths);
}

const char* WSClient::GetLastError() const
{
    return mKit.GetLastError();
}

int WSClient::FireConnected(int, const char*)
{
    return 0;
}

int WSClient::FireDisconnected(int, const char*)
{
    return 0;
}

int WSClient::FireDataIn(const char*, int, bool)
{
    return 0;
}

// The default leaves accept alone, so Dispatch writes back the value it read and the kit's own
// verdict stands.
int WSClient::FireSSLServerAuthentication(const char*, int&)
{
    return 0;
}

int WSClient::FireError(int, const char*)
{
    return 0;
}
