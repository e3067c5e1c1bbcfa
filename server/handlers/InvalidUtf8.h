#pragma once

// Names on Linux are bytes and need not be UTF-8. Where such a name leaves
// the server as text, its stray bytes are written as \xNN.

#include <string>
#include <string_view>

// Whether the bytes are UTF-8 throughout (no overlong forms, surrogates or
// values past U+10FFFF).
bool IsValidUtf8(std::string_view bytes);
// The bytes with every byte that is not part of a UTF-8 sequence written as
// "\x" and two upper-case hexadecimal digits; valid sequences stay.
std::string EscapeInvalidUtf8(std::string_view bytes);
