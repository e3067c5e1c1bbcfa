#pragma once

// Buffers to and from std::string, for comparing bytes in assertions.

#include <initializer_list>
#include <string>
#include <vector>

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

// A buffer of the listed bytes.
inline GBuffer Bytes(const std::vector<unsigned char>& bytes)
{
    GBuffer b;
    for (unsigned char c : bytes)
        b += static_cast<char>(c);
    return b;
}

inline GBuffer Bytes(std::initializer_list<unsigned char> bytes)
{
    return Bytes(std::vector<unsigned char>(bytes));
}

// A buffer of the listed UTF-16 code units, in the foundation's byte order.
inline GBuffer Units(const std::vector<unsigned short>& units)
{
    GBuffer b;
    for (unsigned short u : units)
        b.AppendWideChar(u);
    return b;
}
} // namespace buffer_test
