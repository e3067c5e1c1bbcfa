#pragma once

class GBuffer;

// Reads a hexadecimal number of at most 32 bits (digits 0-9, a-f, A-F; no
// prefix, no sign). Leading zeros are free. An empty text gives true and 0.
// A character that is not a digit, or a digit that would push the value past
// 32 bits, gives false; value then holds the digits accepted so far.
bool ParseHexNumber(const GBuffer& text, unsigned long& value);
