#pragma once

// The system calls of the SOAP servers: listening, accepting, reading and
// answering on TCP sockets.

#include "foundation/platform/unix/PUNIXFileDescriptor.h"

#include <chrono>
#include <cstddef>
#include <string>

// A non-blocking IPv4 socket listening on the port of host (any address
// when empty); not valid when the host is no address or the port is taken.
PUNIXFileDescriptor PLinuxOpenListener(const std::string& host, int port, int backlog);

struct PLinuxPeerAddress
{
    // Empty when the address has no text form.
    std::string mHost;
    // IPv4 only, in host order.
    unsigned long mIp = 0;
    int mPort = 0;
};

// The next connection waiting on the listener, non-blocking, and its peer's
// address. When there is none, not valid, and outError is 0 for "none now"
// (the peer also may have given up) or the error number of the failure.
PUNIXFileDescriptor PLinuxAcceptPeer(int listener, int& outError, PLinuxPeerAddress& outPeer);

// What the peer has sent so far, without waiting: the byte count, 0 when it
// closed, kPLinuxNothingYet when nothing came yet, -1 on failure.
constexpr long kPLinuxNothingYet = -2;
long PLinuxReceiveSome(int socket, char* data, size_t size);

// Sends a short answer only when the socket takes it at once.
void PLinuxSendIfReady(int socket, const char* answer);

// Sends all of data on a non-blocking socket; when the socket takes
// nothing, waits for room at most bound each time. False, with errno set
// (ETIMEDOUT for the bound), when the peer failed or the bound passed.
bool PLinuxSendAll(int socket, const char* data, size_t size, int flags, std::chrono::milliseconds bound);

// Ends the sending side so the peer sees the whole answer, and drops what
// the peer sent past its request, without waiting: a close with unread bytes
// would reset the connection and could lose the answer.
void PLinuxShutDownAnswered(int socket);

// shutdown(2) of one or both sides.
int PLinuxShutDown(int socket, int how);

// PLinuxShutDownAnswered, then closes.
void PLinuxCloseAnswered(int socket);
