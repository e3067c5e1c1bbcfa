#pragma once

// The conversions of the kit's texts that the HTTP classes use: a kit text
// to bytes unchanged or to a string read as UTF-8, and bytes to a standard
// byte string. A null text is empty.

#include "foundation/core/GBuffer.h"
#include "foundation/text/GString.h"

#include <string>

GBuffer GNKitTextToBuffer(const char* text);
GString GNKitTextToString(const char* text);
std::string GNBufferToStdString(const GBuffer& bytes);
// The other way, for texts the layer hands to the kit.
std::string GNStringToUTF8(const GString& text);
GString GNUTF8ToString(const std::string& bytes);
GBuffer GNStdStringToBuffer(const std::string& bytes);
