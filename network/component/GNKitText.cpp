/*
 * Converts kit texts to the layer's types, replacing null beforehand because a std::string must
 * not be built from a null pointer.
 */
#include "network/component/GNKitText.h"

#include "foundation/text/GStdStringBridge.h"
#include "foundation/text/GUTF8Encoding.h"

#include <string>

GBuffer GNKitTextToBuffer(const char* text)
{
    return text != nullptr ? GBuffer(text) : GBuffer();
}

GString GNKitTextToString(const char* text)
{
    return ToGString(text != nullptr ? std::string(text) : std::string(), GUTF8Encoding::GetInstance());
}
