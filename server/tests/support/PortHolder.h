#pragma once

// A loopback socket that holds a port for a test: one the system picks, or
// a given one. TCP sockets listen, so that nobody else can bind the port.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

class PortHolder
{
public:
    explicit PortHolder(int type = SOCK_STREAM, int port = 0)
    {
        mSocket = socket(AF_INET, type | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (bind(mSocket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
            return;
        if (type == SOCK_STREAM)
            listen(mSocket, 1);
        socklen_t size = sizeof address;
        getsockname(mSocket, reinterpret_cast<sockaddr*>(&address), &size);
        mPort = ntohs(address.sin_port);
    }
    ~PortHolder() { Release(); }
    PortHolder(const PortHolder&) = delete;
    PortHolder& operator=(const PortHolder&) = delete;

    void Release()
    {
        if (mSocket >= 0)
            close(mSocket);
        mSocket = -1;
    }
    // 0 when the port could not be bound.
    int Port() const { return mPort; }

    // A port that was free a moment ago.
    static int FreeTcpPort()
    {
        PortHolder probe;
        return probe.Port();
    }

private:
    int mSocket = -1;
    int mPort = 0;
};
