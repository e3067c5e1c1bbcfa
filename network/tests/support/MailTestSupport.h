#pragma once

// Reading the mail messages of the tests: Base64, header lines and
// attachment parts.

#include <string>

namespace network_test
{
inline std::string DecodeBase64(const std::string& text)
{
    static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    unsigned int bits = 0;
    int count = 0;
    for (char c : text)
    {
        const size_t value = alphabet.find(c);
        if (value == std::string::npos)
            continue;
        bits = (bits << 6) | static_cast<unsigned int>(value);
        count += 6;
        if (count >= 8)
        {
            count -= 8;
            out += static_cast<char>((bits >> count) & 0xFF);
        }
    }
    return out;
}

// The whole header line that starts with the prefix (without its line end),
// searched in the message's header block only; empty when there is none.
inline std::string HeaderLine(const std::string& message, const std::string& prefix)
{
    const std::string head = "\r\n" + message.substr(0, message.find("\r\n\r\n") + 2);
    const size_t at = head.find("\r\n" + prefix);
    if (at == std::string::npos)
        return std::string();
    return head.substr(at + 2, head.find("\r\n", at + 2) - at - 2);
}

// The decoded content of the part whose Content-Disposition names the
// encoded file name.
inline std::string AttachmentContent(const std::string& message, const std::string& encodedName)
{
    const size_t disposition = message.find("filename=\"" + encodedName + "\"");
    if (disposition == std::string::npos)
        return "<missing>";
    const size_t start = message.find("\r\n\r\n", disposition) + 4;
    const size_t end = message.find("\r\n--", start);
    return DecodeBase64(message.substr(start, end - start));
}
} // namespace network_test
