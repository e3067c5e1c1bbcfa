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

// The next connection waiting on the listener, non-blocking. When there is
// none, not valid, and outError is 0 for "none now" (the peer also may have
// given up) or the error number of the failure.
PUNIXFileDescriptor PLinuxAcceptPeer(int listener, int& outError);

// What the peer has sent so far, without waiting: the byte count, 0 when it
// closed, kPLinuxNothingYet when nothing came yet, -1 on failure.
constexpr long kPLinuxNothingYet = -2;
long PLinuxReceiveSome(int socket, char* data, size_t size);

struct PLinuxPeerAddress
{
    // Empty when the address has no text form.
    std::string mHost;
    // IPv4 only, in host order.
    unsigned long mIp = 0;
    int mPort = 0;
};

// The address and port of the peer of a connected socket; false when the
// socket has none.
bool PLinuxFindPeerAddress(int socket, PLinuxPeerAddress& out);

// Sends a short answer only when the socket takes it at once.
void PLinuxSendIfReady(int socket, const char* answer);

// The socket blocks again, each send and receive bounded.
void PLinuxMakeBlocking(int socket, std::chrono::milliseconds sendBound,
                        std::chrono::milliseconds receiveBound);

// Ends the sending side so the peer sees the whole answer, then closes.
void PLinuxCloseAnswered(int socket);
