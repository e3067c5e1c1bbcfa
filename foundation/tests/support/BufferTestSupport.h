#pragma once

// Buffers to and from std::string, for comparing bytes in assertions.

#include <string>

#include "foundation/core/GBuffer.h"

namespace buffer_test
{
// Empty for a buffer without storage.
inline std::string Text(const GBuffer& b)
{
    return std::string(b.GetData() != nullptr ? b.GetData() : "", static_cast<size_t>(b.GetLength()));
}

inline GBuffer Bytes(const std::string& s)
{
    return GBuffer(s.data(), static_cast<int>(s.size()));
}
} // namespace buffer_test
