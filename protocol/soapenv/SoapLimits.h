#pragma once

#include <cstdint>

struct soap;

// Largest SOAP message a context reads into memory; the runtime would
// otherwise accept up to 2 GiB from any peer.
inline constexpr std::uint64_t kSoapMaxMessageBytes = 16u * 1024u * 1024u;

// Bounds what a context reads from its peer: the message size limit, and an
// HTTP Content-Length that is no plain decimal number or exceeds the limit
// is refused before the runtime sizes a buffer by it (it takes "-28" for a
// length near 2^64).
void ApplySoapLimits(struct soap* context);

// For a server's contexts: a message whose first line is a status line, not
// a request line, is refused at once instead of having its body read in as
// the runtime does for answers.
void AcceptOnlyRequests(struct soap* context);
