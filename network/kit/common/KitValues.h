#pragma once

// Property values as the kit's entry points pass them: integers inside the
// pointer, texts zero-terminated (length 0) or with their length.

#include <strings.h>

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
// A setting's flag: "true"/"false" in any case, or "1"/"0"; false when the
// text is neither.
inline bool ParseBool(const std::string& text, bool& out)
{
    if (strcasecmp(text.c_str(), "true") == 0 || text == "1")
        out = true;
    else if (strcasecmp(text.c_str(), "false") == 0 || text == "0")
        out = false;
    else
        return false;
    return true;
}

// A hexadecimal digit's value, or -1.
inline int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
} // namespace gnkit
