/*
 * Wraps the TCP calls that take a connection from listening to closing. A peer comes from the
 * listener through PLinuxAcceptPeer, its request is read in pieces by PLinuxReceiveSome, and its
 * answer leaves through PLinuxSendAll, whose poll is the one place here that waits.
 * PLinuxCloseAnswered comes last, once the whole answer was handed to the socket. No state is kept
 * between calls: a failure comes back as a result, with errno or an error number for its cause.
 */
#include "server/soap/platform/PLinuxSoapSockets.h"

#include "foundation/platform/unix/PUNIXRetry.h"

#include <arpa/inet.h>
#include <poll.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

PUNIXFileDescriptor PLinuxOpenListener(const std::string& host, int port, int backlog)
{
    // Non-blocking, so that an accept finding no connection returns at once; close-on-exec, so
    // that a program started by the server does not keep the port open.
    PUNIXFileDescriptor listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!listener.IsValid())
        return listener;
    const int on = 1;
    (void)setsockopt(listener.Get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // A connection is handed over once its request has begun to arrive, so
    // the accept thread reads it at once instead of waiting for it.
    const int deferSeconds = 1;
    (void)setsockopt(listener.Get(), IPPROTO_TCP, TCP_DEFER_ACCEPT, &deferSeconds, sizeof deferSeconds);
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

PUNIXFileDescriptor PLinuxAcceptPeer(int listener, int& outError, PLinuxPeerAddress& outPeer)
{
    outError = 0;
    outPeer = PLinuxPeerAddress();
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    // On Linux an accepted socket does not inherit the listener's flags, so both are asked for
    // again.
    PUNIXFileDescriptor peer(PUNIXRetry(::accept4, listener, reinterpret_cast<sockaddr*>(&address), &length,
                                        SOCK_CLOEXEC | SOCK_NONBLOCK));
    if (!peer.IsValid())
    {
        // ECONNABORTED means the peer left while still queued. It counts as "none now", so
        // outError stays 0 and the caller simply waits for the next one.
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != ECONNABORTED)
            outError = errno;
        return peer;
    }
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET)
    {
        const auto* from = reinterpret_cast<const sockaddr_in*>(&address);
        if (inet_ntop(AF_INET, &from->sin_addr, text, sizeof text) != nullptr)
            outPeer.mHost = text;
        outPeer.mIp = ntohl(from->sin_addr.s_addr);
        outPeer.mPort = ntohs(from->sin_port);
    }
    else if (address.ss_family == AF_INET6)
    {
        const auto* from = reinterpret_cast<const sockaddr_in6*>(&address);
        if (inet_ntop(AF_INET6, &from->sin6_addr, text, sizeof text) != nullptr)
            outPeer.mHost = text;
        outPeer.mPort = ntohs(from->sin6_port);
    }
    return peer;
}

long PLinuxReceiveSome(int socket, char* data, size_t size)
{
    const ssize_t got = PUNIXRetry(::recv, socket, data, size, MSG_DONTWAIT);
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        return kPLinuxNothingYet;
    return static_cast<long>(got);
}

void PLinuxSendIfReady(int socket, const char* answer)
{
    (void)::send(socket, answer, std::strlen(answer), MSG_DONTWAIT | MSG_NOSIGNAL);
}

bool PLinuxSendAll(int socket, const char* data, size_t size, int flags, std::chrono::milliseconds bound)
{
    // poll takes a negative time-out as "wait for ever", so a negative bound becomes 0; a bound
    // too large for an int becomes the largest int.
    const int waitMs = static_cast<int>(std::clamp<long long>(bound.count(), 0, 0x7FFFFFFF));
    while (size > 0)
    {
        const ssize_t sent = PUNIXRetry(::send, socket, data, size, flags | MSG_DONTWAIT | MSG_NOSIGNAL);
        if (sent > 0)
        {
            // A send may take only part: of 10000 bytes it may accept 6000, and the next round
            // offers the other 4000. Each such step starts a fresh bound, so bound does not limit
            // the whole call.
            data += sent;
            size -= static_cast<size_t>(sent);
            continue;
        }
        if (sent == 0)
            errno = EPIPE;
        if (sent == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
            return false;
        // Full: the peer reads slowly. Each wait for room is bounded, as a
        // blocking send with a time-out would be.
        pollfd wait{socket, POLLOUT, 0};
        // A broken connection also makes poll return 1; the next send then fails and sets the
        // errno that the caller sees.
        const int ready = PUNIXRetry(::poll, &wait, 1, waitMs);
        if (ready == 0)
            errno = ETIMEDOUT;
        if (ready <= 0)
            return false;
    }
    return true;
}

void PLinuxShutDownAnswered(int socket)
{
    (void)::shutdown(socket, SHUT_WR);
    // The whole request was read before the answer, so a peer that keeps to
    // the protocol has sent nothing more.
    constexpr size_t kMostDropped = 1024 * 1024;
    // Reads until nothing is left, the peer's end or an error, or until 1 MiB is dropped (256 full
    // chunks), so that a peer that keeps sending cannot hold the thread here.
    char chunk[4096];
    for (size_t dropped = 0; dropped < kMostDropped;)
    {
        const ssize_t got = PUNIXRetry(::recv, socket, chunk, sizeof chunk, MSG_DONTWAIT);
        if (got <= 0)
            break;
        dropped += static_cast<size_t>(got);
    }
}

int PLinuxShutDown(int socket, int how)
{
    return ::shutdown(socket, how);
}

void PLinuxCloseAnswered(int socket)
{
    // Takes over the descriptor: it closes when owned goes out of scope, after the drain, and the
    // caller must not use or close it again.
    PUNIXFileDescriptor owned(socket);
    PLinuxShutDownAnswered(owned.Get());
}
