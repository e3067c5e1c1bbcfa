#pragma once

#include "foundation/core/GBuffer.h"

// Hexadecimal text of whole buffers, with the same digit rules as the
// GHexEncode and GHexDecode filters.

// Appends two lower-case digits per byte of in to out.
void HexEncodeBuffer(const GBuffer& in, GBuffer& out);

// Appends the bytes of the hexadecimal text in to out: white space skipped,
// '>' ends the text, an odd digit before it is a high nibble, a digit left
// over at the end is dropped; any other character throws 2452.
void HexDecodeBuffer(const GBuffer& in, GBuffer& out);
