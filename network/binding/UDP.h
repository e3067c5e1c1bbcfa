#pragma once

// The layer's wrapper over the kit's UDP component: one kit object per
// wrapper, properties and methods by name, events as virtual handlers.
// An exception thrown by a handler never crosses the kit: the dispatcher
// keeps it, the kit ends the operation, and the method that raised the
// event rethrows it once the kit has returned.

#include "network/kit/GNKit.h"

#include <exception>

class UDP
{
public:
    // Throws GNException kGNMsgKitLoadFailed when the kit is not bound.
    UDP();
    virtual ~UDP();
    UDP(const UDP&) = delete;
    UDP& operator=(const UDP&) = delete;

    bool IsActive() const;
    int GetLocalPort() const;
    int SetLocalPort(int port);
    int SetRemoteHost(const char* host);
    int SetRemotePort(int port);

    int Activate();
    int Deactivate();
    int Config(const char* setting);
    int DoEvents();
    int Send(const char* data, int length);
    // Safe from any thread: the waiting DoEvents, or else the next one,
    // returns at once.
    int Interrupt();

    const char* GetLastError() const;

    // Event handlers, in event order (event N goes to handler N - 1).
    virtual int FireDataIn(const char* datagram, int length, const char* sourceAddress, int sourcePort);
    virtual int FireError(int code, const char* description);
    virtual int FireReadyToSend();

private:
    static int Dispatch(void* object, int eventID, int paramCount, void* params[], int lengths[]);
    int CallMethod(int method, int paramCount, void* params[], int lengths[]);
    long long GetInteger(int property) const;

    void* mHandle;
    std::exception_ptr mEventFailure;
};
