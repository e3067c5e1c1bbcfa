/*
 * Keeps a list of attached SOAP contexts with their original socket functions, and puts its own
 * open and close hooks in their place. The open hook records the socket and the close hook forgets
 * it, so ShutDown can reach the sockets in use at that moment. One mutex guards the list and the
 * stop flag; it is released while a connect or close runs, so a slow client does not hold up other
 * calls.
 */
#include "server/clients/GCVCCallRegistry.h"

#include <stdsoap2.h>

#include <mutex>
#include <vector>

namespace
{
struct Call
{
    struct soap* mContext;
    SOAP_SOCKET mSocket;
    SOAP_SOCKET (*mOpen)(struct soap*, const char*, const char*, int);
    int (*mCloseSocket)(struct soap*, SOAP_SOCKET);
    int (*mShutDownSocket)(struct soap*, SOAP_SOCKET, int);
};

std::mutex gMutex;
std::vector<Call> gCalls;
bool gShutDown = false;

// The caller holds gMutex and drops the pointer with it, since an attach or detach may move the
// vector's elements.
Call* FindLocked(struct soap* context)
{
    for (Call& call : gCalls)
        if (call.mContext == context)
            return &call;
    return nullptr;
}

int RefuseCall(struct soap* context)
{
    return soap_set_receiver_error(context, "Stopping", "The server is stopping", SOAP_TCP_ERROR);
}

SOAP_SOCKET OpenHook(struct soap* context, const char* endpoint, const char* host, int port)
{
    SOAP_SOCKET (*open)(struct soap*, const char*, const char*, int) = nullptr;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        Call* call = FindLocked(context);
        if (call == nullptr || gShutDown)
        {
            RefuseCall(context);
            return SOAP_INVALID_SOCKET;
        }
        open = call->mOpen;
    }
    // The connect itself is bounded by the context's connect time-out.
    const SOAP_SOCKET socket = open(context, endpoint, host, port);
    std::lock_guard<std::mutex> lock(gMutex);
    // Looked up again, as the vector may have changed during the connect. A ShutDown in that time
    // found no valid socket here, so the new one is cut now.
    Call* call = FindLocked(context);
    if (call != nullptr)
    {
        call->mSocket = socket;
        if (gShutDown && soap_valid_socket(socket))
            call->mShutDownSocket(context, socket, SOAP_SHUT_RDWR);
    }
    return socket;
}

int CloseSocketHook(struct soap* context, SOAP_SOCKET socket)
{
    int (*close)(struct soap*, SOAP_SOCKET) = nullptr;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        Call* call = FindLocked(context);
        if (call != nullptr)
        {
            // Forgotten before the descriptor is closed, so ShutDown cannot hit a number the
            // system has since given to something else.
            call->mSocket = SOAP_INVALID_SOCKET;
            close = call->mCloseSocket;
        }
    }
    return close != nullptr ? close(context, socket) : SOAP_OK;
}
} // namespace

void GCVCCallRegistry::Attach(struct soap* context)
{
    std::lock_guard<std::mutex> lock(gMutex);
    // A second attach would save the hooks as the originals, and they would then call themselves
    // without end.
    if (FindLocked(context) != nullptr)
        return;
    gCalls.push_back(
        Call{context, SOAP_INVALID_SOCKET, context->fopen, context->fclosesocket, context->fshutdownsocket});
    context->fopen = OpenHook;
    context->fclosesocket = CloseSocketHook;
}

void GCVCCallRegistry::Detach(struct soap* context)
{
    std::lock_guard<std::mutex> lock(gMutex);
    for (auto call = gCalls.begin(); call != gCalls.end(); ++call)
    {
        if (call->mContext != context)
            continue;
        context->fopen = call->mOpen;
        context->fclosesocket = call->mCloseSocket;
        gCalls.erase(call);
        return;
    }
}

void GCVCCallRegistry::ShutDown()
{
    std::lock_guard<std::mutex> lock(gMutex);
    gShutDown = true;
    for (const Call& call : gCalls)
        if (soap_valid_socket(call.mSocket))
            call.mShutDownSocket(call.mContext, call.mSocket, SOAP_SHUT_RDWR);
}

void GCVCCallRegistry::Open()
{
    std::lock_guard<std::mutex> lock(gMutex);
    gShutDown = false;
}

bool GCVCCallRegistry::IsShutDown()
{
    std::lock_guard<std::mutex> lock(gMutex);
    return gShutDown;
}
