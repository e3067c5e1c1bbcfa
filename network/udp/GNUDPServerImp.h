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
};
