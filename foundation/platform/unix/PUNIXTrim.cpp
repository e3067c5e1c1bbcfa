/*
 * Cuts blanks from both ends of a string.
 */
#include "foundation/platform/unix/PUNIXTrim.h"

std::string PUNIXTrim(const std::string& text)
{
    const char* const blanks = " \t\r\n";
    const size_t begin = text.find_first_not_of(blanks);
    if (begin == std::string::npos)
        return std::string();
    const size_t end = text.find_last_not_of(blanks);
    // "  a b\n" has begin 2 and end 4, so 3 characters remain.
    return text.substr(begin, end - begin + 1);
}
