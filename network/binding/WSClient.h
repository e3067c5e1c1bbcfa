#pragma once

// The layer's wrapper over the kit's WebSocket client component: properties by name, methods, and events as
// virtual handlers. An exception thrown by a handler never crosses the kit: it is kept, the kit ends the
// operation, and the method rethrows it afterwards.

#include "network/binding/GNKitObject.h"

#include <exception>

class WSClient
{
public:
    WSClient();
    virtual ~WSClient();
    WSClient(const WSClient&) = delete;
    WSClient& operator=(const WSClient&) = delete;

    bool IsWSConnected() const;
    int SetMessageType(int type);
    int SetProxyFromEnvironment(bool enable);
    int SetProxyServer(const char* server);
    int SetProxyPort(int port);
    int SetProxyUser(const char* user);
    int SetProxyPassword(const char* password);
    int SetProxySSL(int mode);

    int Config(const char* setting);
    int ConnectTo(const char* url);
    int DisconnectKit();
    int DoKitEvents();
    int SendBytes(const char* data, int length);
    const char* GetLastError() const;

    virtual int FireConnected(int statusCode, const char* description);
    virtual int FireDisconnected(int statusCode, const char* description);
    virtual int FireDataIn(const char* data, int length, bool final);
    virtual int FireSSLServerAuthentication(const char* status, int& accept);
    virtual int FireError(int code, const char* description);

private:
    static int Dispatch(void* object, int eventID, int paramCount, void* params[], int lengths[]);
    int CallMethod(int method, int paramCount, void* params[], int lengths[]);

    GNKitObject mKit;
    std::exception_ptr mEventFailure;
};
