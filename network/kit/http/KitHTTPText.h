#pragma once

// Text rules of the kit's HTTP components, kept apart from libcurl so that
// they can be tested and fuzzed on their own.

#include <string>
#include <string_view>

namespace gnkit
{
struct KitHeaderLine
{
    std::string mName;
    std::string mValue;
};

// Splits one response header line ("Name: value", line end already removed
// or not). False for a line without a colon or with an empty name; the value
// loses the blanks around it.
bool SplitHeaderLine(std::string_view line, KitHeaderLine& out);
// The code of a status line "HTTP/<version> <code> <reason>"; 0 when the
// line is not one.
int StatusLineCode(std::string_view line);
// Escapes every byte outside the URL characters as %XX; escapes already
// there are kept.
std::string EncodeURL(std::string_view url);
// Removes the user part ("user:password@") of every URL in the text, so that
// no credential reaches a kept message.
std::string WithoutURLCredentials(std::string_view text);
// The line without its trailing CR and LF.
std::string_view TrimLineEnd(std::string_view line);
} // namespace gnkit
