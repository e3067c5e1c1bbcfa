#pragma once

// The rules the HTTP and upload holders share while a request runs.

#include "foundation/core/GBuffer.h"

#include <cstdint>
#include <string>

// The progress value for a percentage: base + (maximum - base) * percent /
// 100 when maximum - base > 0 (exact, without overflow), else base + percent.
int64_t GNHTTPProgressValue(int64_t base, int64_t maximum, int percent);
// A server certificate counts only when the kit verified it ("OK");
// anything else throws GNException 10111198 with the kit's status text.
void GNHTTPAcceptCertificate(const std::string& status, bool& accept);
// At most the countdown's redirects; the countdown goes down either way.
void GNHTTPCountRedirect(int& countdown, bool& accept);
// Appends the piece to the buffer, at most up to the cap (0 or less: none).
void GNHTTPAppendCapped(GBuffer& buffer, int cap, const char* data, int length);
