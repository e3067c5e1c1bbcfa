#pragma once

// The kit's texts as the layer reads them: bytes unchanged, or a string read
// as UTF-8. A null text is empty. Texts the layer hands to the kit go through
// the foundation's bridge (ToStdString with the UTF-8 encoding).

#include "foundation/core/GBuffer.h"
#include "foundation/text/GString.h"

GBuffer GNKitTextToBuffer(const char* text);
GString GNKitTextToString(const char* text);
