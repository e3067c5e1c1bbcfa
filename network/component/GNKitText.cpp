#include "network/component/GNKitText.h"

#include "foundation/text/GStdStringBridge.h"
#include "foundation/text/GUTF8Encoding.h"

GBuffer GNKitTextToBuffer(const char* text)
{
    return text != nullptr ? GBuffer(text) : GBuffer();
}

GString GNKitTextToString(const char* text)
{
    return GNUTF8ToString(text != nullptr ? std::string(text) : std::string());
}

std::string GNBufferToStdString(const GBuffer& bytes)
{
    return ToStdString(bytes);
}

std::string GNStringToUTF8(const GString& text)
{
    return ToStdString(text, GUTF8Encoding::GetInstance());
}

GString GNUTF8ToString(const std::string& bytes)
{
    return ToGString(bytes, GUTF8Encoding::GetInstance());
}

GBuffer GNStdStringToBuffer(const std::string& bytes)
{
    return GBuffer(bytes.data(), static_cast<int>(bytes.size()));
}
