#pragma once

// The component behind a GNUDPClient.
class GNUDPClientImp
{
public:
    virtual ~GNUDPClientImp() = default;
    virtual bool Activate() = 0;
    virtual void Deactivate() = 0;
    // Readable from any thread.
    virtual bool IsActive() = 0;
    virtual void Send(const char* data, int length) = 0;
    // Waits a short, bounded time for datagrams and handles those waiting.
    virtual void DoEvents() = 0;
};
