#pragma once

// Who is on the other end of a loopback TCP connection: the kernel knows the
// owner of the peer's socket, as both ends live on this machine.

#include <string>
#include <sys/types.h>

namespace PLinuxPeerCredentials
{
// The user ID owning the peer's socket of the connected TCP socket. Only
// the peer's established socket that a process still holds (it has an
// inode) counts: one closed already (TIME_WAIT, or FIN_WAIT2 after close)
// reports user 0 and no inode. False for that, when the peer is not on a
// loopback address, or when the kernel does not tell.
bool FindPeerUid(int socket, uid_t& outUid);
// The same through the socket diagnostics of the kernel only, and through
// /proc/net/tcp and tcp6 only (where the former is missing).
bool FindPeerUidByDiagnostics(int socket, uid_t& outUid);
bool FindPeerUidByProcTable(int socket, uid_t& outUid);

// True for root, for the process's own effective user, and for members of
// the named group (as primary or supplementary group). An unknown group
// admits only the first two.
bool IsAdministrator(uid_t uid, const std::string& groupName);
} // namespace PLinuxPeerCredentials
