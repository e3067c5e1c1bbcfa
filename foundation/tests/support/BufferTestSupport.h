#pragma once

// Buffers to and from std::string, for comparing bytes in assertions.

#include <string>

#include "foundation/core/GBuffer.h"
#include "foundation/text/GStdStringBridge.h"

namespace buffer_test
{
// Empty for a buffer without storage.
inline std::string Text(const GBuffer& b)
{
    return ToStdString(b);
}

inline GBuffer Bytes(const std::string& s)
{
    return GBuffer(s.data(), static_cast<int>(s.size()));
}
} // namespace buffer_test
