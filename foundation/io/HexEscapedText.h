#pragma once

#include "foundation/core/GBuffer.h"

// out = the bytes of the digit pairs of text (no white space, no end marker),
// where a decoded backslash code followed by a decoded 't' becomes a tab and
// followed by 'n' becomes the platform line end. A character that is not a
// hexadecimal digit throws 2452; an odd last digit is dropped.
void HexDecodeEscapedText(const char* text, int length, GBuffer& out);
