#pragma once

// Property values as the kit's entry points pass them: integers inside the
// pointer, texts zero-terminated (length 0) or with their length.

#include <cstdint>
#include <string>

namespace gnkit
{
inline int IntegerOf(const void* value)
{
    return static_cast<int>(reinterpret_cast<intptr_t>(value));
}

inline void* IntegerValue(long long value)
{
    return reinterpret_cast<void*>(static_cast<intptr_t>(value));
}

inline std::string TextOf(const void* value, int length)
{
    const char* text = static_cast<const char*>(value);
    if (text == nullptr)
        return std::string();
    return length > 0 ? std::string(text, static_cast<size_t>(length)) : std::string(text);
}
} // namespace gnkit
