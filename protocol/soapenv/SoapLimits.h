#pragma once

#include <cstdint>

// Largest SOAP message a context reads into memory; the runtime would
// otherwise accept up to 2 GiB from any peer.
inline constexpr std::uint64_t kSoapMaxMessageBytes = 16u * 1024u * 1024u;
