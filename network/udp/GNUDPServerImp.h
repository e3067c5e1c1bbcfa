#pragma once

// The component behind a UDP server.
class GNUDPServerImp
{
public:
    virtual ~GNUDPServerImp() = default;
    virtual bool Listen(int port) = 0;
    virtual void Deactivate() = 0;
    // Waits a short, bounded time for datagrams and answers those waiting.
    virtual void DoEvents() = 0;
    // Safe from any thread: the waiting DoEvents, or else the next one,
    // returns at once, so that a stop need not wait for the time-out.
    virtual void Interrupt() = 0;
};
