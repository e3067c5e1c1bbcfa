#pragma once

// The layer's wrapper over the kit's WebSocket server component: properties
// by name, methods, and events as virtual handlers.
// An exception thrown by a handler never crosses the kit: it is kept, the
// kit ends the operation, and the method rethrows it afterwards.

#include "network/binding/GNKitObject.h"

#include <exception>

class WSServer
{
public:
    WSServer();
    virtual ~WSServer();
    WSServer(const WSServer&) = delete;
    WSServer& operator=(const WSServer&) = delete;

    int GetConnectionCount() const;
    bool IsWSConnected(int connectionId) const;
    int SetMessageType(int connectionId, int type);
    int GetListeningPort() const;

    int Config(const char* setting);
    int ListenOn(const char* host, int port);
    int DisconnectKit(int connectionId);
    int DoKitEvents();
    int SendBytes(int connectionId, const char* data, int length);
    const char* GetLastError() const;

    virtual int FireConnected(int connectionId);
    virtual int FireDisconnected(int connectionId, int statusCode, const char* description);
    virtual int FireDataIn(int connectionId, const char* data, int length, bool final);
    virtual int FireError(int connectionId, int code, const char* description);

private:
    static int Dispatch(void* object, int eventID, int paramCount, void* params[], int lengths[]);
    int CallMethod(int method, int paramCount, void* params[], int lengths[]);

    GNKitObject mKit;
    std::exception_ptr mEventFailure;
};
