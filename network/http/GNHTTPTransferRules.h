#pragma once

// The rules the HTTP and upload holders share while a request runs.

#include "foundation/core/GBuffer.h"

#include <cstdint>

// The progress value for a percentage: base + (maximum - base) * percent /
// 100 when maximum - base > 0 (exact, without overflow), else base + percent.
int64_t GNHTTPProgressValue(int64_t base, int64_t maximum, int percent);
// Appends the piece to the buffer, at most up to the cap (0 or less: none).
void GNHTTPAppendCapped(GBuffer& buffer, int cap, const char* data, int length);
