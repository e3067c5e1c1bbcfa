#include "server/soap/platform/PLinuxSoapSockets.h"

#include "foundation/platform/unix/PUNIXRetry.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace
{
void SetTimeout(int socket, int option, std::chrono::milliseconds value)
{
    timeval time{};
    time.tv_sec = static_cast<time_t>(value.count() / 1000);
    time.tv_usec = static_cast<suseconds_t>((value.count() % 1000) * 1000);
    (void)setsockopt(socket, SOL_SOCKET, option, &time, sizeof time);
}
} // namespace

PUNIXFileDescriptor PLinuxOpenListener(const std::string& host, int port, int backlog)
{
    PUNIXFileDescriptor listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!listener.IsValid())
        return listener;
    const int on = 1;
    (void)setsockopt(listener.Get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    if (!host.empty() && inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1)
        return PUNIXFileDescriptor();
    if (::bind(listener.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener.Get(), backlog) != 0)
        return PUNIXFileDescriptor();
    return listener;
}

PUNIXFileDescriptor PLinuxAcceptPeer(int listener, int& outError)
{
    outError = 0;
    PUNIXFileDescriptor peer(PUNIXRetry(::accept4, listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
    if (!peer.IsValid() && errno != EAGAIN && errno != EWOULDBLOCK && errno != ECONNABORTED)
        outError = errno;
    return peer;
}

long PLinuxReceiveSome(int socket, char* data, size_t size)
{
    const ssize_t got = PUNIXRetry(::recv, socket, data, size, MSG_DONTWAIT);
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        return kPLinuxNothingYet;
    return static_cast<long>(got);
}

bool PLinuxFindPeerAddress(int socket, PLinuxPeerAddress& out)
{
    out = PLinuxPeerAddress();
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getpeername(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return false;
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET)
    {
        const auto* peer = reinterpret_cast<const sockaddr_in*>(&address);
        if (inet_ntop(AF_INET, &peer->sin_addr, text, sizeof text) != nullptr)
            out.mHost = text;
        out.mIp = ntohl(peer->sin_addr.s_addr);
        out.mPort = ntohs(peer->sin_port);
    }
    else if (address.ss_family == AF_INET6)
    {
        const auto* peer = reinterpret_cast<const sockaddr_in6*>(&address);
        if (inet_ntop(AF_INET6, &peer->sin6_addr, text, sizeof text) != nullptr)
            out.mHost = text;
        out.mPort = ntohs(peer->sin6_port);
    }
    return true;
}

void PLinuxSendIfReady(int socket, const char* answer)
{
    (void)::send(socket, answer, std::strlen(answer), MSG_DONTWAIT | MSG_NOSIGNAL);
}

void PLinuxMakeBlocking(int socket, std::chrono::milliseconds sendBound,
                        std::chrono::milliseconds receiveBound)
{
    const int flags = ::fcntl(socket, F_GETFL);
    (void)::fcntl(socket, F_SETFL, flags & ~O_NONBLOCK);
    SetTimeout(socket, SO_SNDTIMEO, sendBound);
    SetTimeout(socket, SO_RCVTIMEO, receiveBound);
}

void PLinuxCloseAnswered(int socket)
{
    PUNIXFileDescriptor owned(socket);
    (void)::shutdown(owned.Get(), SHUT_WR);
}
