#pragma once

// Base64 (RFC 4648) for the kit and the layer: the standard alphabet with
// "=" padding, and the URL-safe form without padding. Header-only, so the
// layer uses it without linking the kit.

#include <cstddef>
#include <string>

namespace gnkit
{
inline constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Appends the four characters of one group of count (1 to 3) bytes; a short
// group is padded with "=". Out is any byte container with += of a char.
template <class Out> void AppendBase64Group(Out& out, const unsigned char* bytes, size_t count)
{
    const unsigned int b0 = bytes[0];
    const unsigned int b1 = count > 1 ? bytes[1] : 0;
    const unsigned int b2 = count > 2 ? bytes[2] : 0;
    out += kBase64Alphabet[b0 >> 2];
    out += kBase64Alphabet[((b0 & 0x03) << 4) | (b1 >> 4)];
    out += count > 1 ? kBase64Alphabet[((b1 & 0x0F) << 2) | (b2 >> 6)] : '=';
    out += count > 2 ? kBase64Alphabet[b2 & 0x3F] : '=';
}

inline std::string Base64(const unsigned char* data, size_t length)
{
    std::string out;
    out.reserve((length + 2) / 3 * 4);
    for (size_t i = 0; i < length; i += 3)
        AppendBase64Group(out, data + i, length - i < 3 ? length - i : 3);
    return out;
}

inline std::string Base64(const std::string& bytes)
{
    return Base64(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

// The URL-safe alphabet ("-" and "_"), without padding.
inline std::string Base64URL(const unsigned char* data, size_t length)
{
    std::string out = Base64(data, length);
    while (!out.empty() && out.back() == '=')
        out.pop_back();
    for (char& c : out)
    {
        if (c == '+')
            c = '-';
        else if (c == '/')
            c = '_';
    }
    return out;
}
} // namespace gnkit
