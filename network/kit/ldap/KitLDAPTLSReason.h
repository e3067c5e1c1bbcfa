#pragma once

// Why a directory server's certificate was refused. OpenLDAP's TLS layer
// reports a refused certificate without its reason, so the handshake is
// repeated once on a connection of its own (with StartTLS first when the
// session used it) and verified by the kit's TLS helper, whose verifier
// names the reason. Every step is bounded by the time-out.

#include <string>

namespace gnkit
{
// Empty when the reason cannot be found (the server is gone, or the
// certificate passes this time).
std::string FindCertificateRejection(const std::string& host, int port, bool startTLS, int timeoutSeconds);
} // namespace gnkit
