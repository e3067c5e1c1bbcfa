/*
 * Reads hexadecimal text from the left, folding each digit into the running value and stopping at
 * the first character it must refuse.
 */
#include "foundation/text/ParseHexNumber.h"

#include "foundation/core/GBuffer.h"

namespace
{
int HexDigitValue(unsigned char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
} // namespace

bool ParseHexNumber(const GBuffer& text, unsigned long& value)
{
    value = 0;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text.GetData());
    const int length = text.GetLength();
    for (int i = 0; i < length; ++i)
    {
        const int digit = HexDigitValue(p[i]);
        // HexDigitValue gives -1 for a non-digit, since 0 is a real digit.
        if (digit < 0)
            return false;
        // Another digit would shift set bits out of the 32-bit range.
        if ((value & 0xF0000000UL) != 0)
            return false;
        // For "1F" the value goes 0, 1, then 1 * 16 + 15 = 31.
        value = value * 16 + static_cast<unsigned long>(digit);
    }
    return true;
}
