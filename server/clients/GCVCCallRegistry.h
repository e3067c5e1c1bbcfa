#pragma once

// The calls the server has under way to desktop clients. A call attaches its
// SOAP context for its lifetime; the stop shuts the connected sockets down,
// so that a client that accepts and never answers cannot hold the server
// until the call's time-outs run out, and every call that starts connecting
// afterwards fails at once. The socket is shut down, never closed, from
// outside: the close stays with the call's own thread, serialised with the
// shutdown, so a descriptor number reused elsewhere is never touched.

struct soap;

class GCVCCallRegistry
{
public:
    // Hooks the context's socket open and close. Detach before the context
    // ends.
    static void Attach(struct soap* context);
    static void Detach(struct soap* context);

    // Cuts every attached call and refuses new connections until Open.
    static void ShutDown();
    // Calls may connect again (a new start of the tools layer).
    static void Open();
    static bool IsShutDown();
};
