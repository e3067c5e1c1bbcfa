#pragma once

// Result codes of the kit: errno and getaddrinfo failures in the socket
// numbering that the network layer's message tables expect, and their fixed
// English texts (never strerror, which follows the process locale).

namespace gnkit
{
int ErrnoToCode(int error);
// A getaddrinfo result; EAI_SYSTEM takes the errno saved after the call.
int AddressInfoErrorToCode(int result, int savedErrno);
// The fixed text of a code; a generic text for codes without one.
const char* CodeText(int code);
} // namespace gnkit
