/*
 * Replaces the runtime's socket shutdown so that a full shutdown ends the sending side first, then
 * discards the peer's input within a time and a byte limit.
 */
#include "protocol/soapenv/platform/LingeringClose.h"

#include "foundation/platform/unix/PUNIXRetry.h"
#include "protocol/soapenv/SoapLimits.h"

#include "envH.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>

namespace
{

constexpr std::chrono::milliseconds kLingerTime{2000};

void DrainInput(SOAP_SOCKET socket)
{
    const auto deadline = std::chrono::steady_clock::now() + kLingerTime;
    std::uint64_t dropped = 0;
    char chunk[4096];
    // The limit is tested before each read, so the last chunk may pass it by up to 4095 bytes.
    while (dropped < kSoapMaxMessageBytes)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // The cast truncates, so under one millisecond counts as expired. Poll therefore never
        // gets a negative timeout, which would wait forever.
        if (left.count() <= 0)
            return;
        pollfd entry{socket, POLLIN, 0};
        // A wait a signal cut short is waited again with the same bound; the
        // deadline above still ends the drain.
        const int ready = PUNIXRetry(poll, &entry, 1, static_cast<int>(left.count()));
        if (ready <= 0)
            return;
        const ssize_t n = PUNIXRetry(recv, socket, chunk, sizeof(chunk), MSG_DONTWAIT);
        if (n < 0 && errno == EAGAIN)
            continue;
        if (n <= 0)
            return;
        dropped += static_cast<std::uint64_t>(n);
    }
}

int LingeringShutdown(struct soap*, SOAP_SOCKET socket, int how)
{
    // One-sided shutdowns go straight to the system call without draining.
    if (how != SOAP_SHUT_RDWR)
        return shutdown(socket, how);
    shutdown(socket, SHUT_WR);
    DrainInput(socket);
    return 0;
}

} // namespace

void InstallLingeringClose(struct soap* context)
{
    context->fshutdownsocket = LingeringShutdown;
}
