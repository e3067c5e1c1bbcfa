#pragma once

// Parsing of URL query texts ("a=1&b=x+y"), shared by the kit's local web
// server and the network layer. Header only: the kit links no foundation.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace gnkit
{
using QueryPairs = std::vector<std::pair<std::string, std::string>>;

// "+" becomes a space and "%" with two hexadecimal digits that byte; a "%"
// without two digits stays as it is.
inline std::string DecodeQueryPart(std::string_view text)
{
    auto hex = [](char c) -> int
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        if (c == '+')
            out += ' ';
        else if (c == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0)
        {
            out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
            i += 2;
        }
        else
            out += c;
    }
    return out;
}

// Pairs in order; a pair without "=" has an empty value; empty pieces
// between two "&" are skipped.
inline QueryPairs ParseQuery(std::string_view query)
{
    QueryPairs pairs;
    size_t start = 0;
    while (start <= query.size())
    {
        size_t end = query.find('&', start);
        if (end == std::string_view::npos)
            end = query.size();
        const std::string_view pair = query.substr(start, end - start);
        if (!pair.empty())
        {
            const size_t equals = pair.find('=');
            if (equals == std::string_view::npos)
                pairs.emplace_back(DecodeQueryPart(pair), std::string());
            else
                pairs.emplace_back(DecodeQueryPart(pair.substr(0, equals)),
                                   DecodeQueryPart(pair.substr(equals + 1)));
        }
        start = end + 1;
    }
    return pairs;
}

// The first value of the name; empty when it is missing.
inline std::string QueryValue(const QueryPairs& pairs, std::string_view name)
{
    for (const auto& [key, value] : pairs)
    {
        if (key == name)
            return value;
    }
    return std::string();
}
} // namespace gnkit
