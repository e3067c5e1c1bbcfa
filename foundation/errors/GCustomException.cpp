/*
 * Carries the thrower's text as UTF-8 bytes and turns it into a GString only when GetMessage is
 * called, so the UTF-8 constructor needs no encoding object.
 */
#include "foundation/errors/GCustomException.h"

#include "foundation/text/GEncoding.h"
#include "foundation/text/GStdStringBridge.h"

namespace
{
GEncoding* UTF8()
{
    return GEncoding::GetBuiltIn(GEncoding::kBuiltInUTF8);
}

} // namespace

GCustomException::GCustomException(int messageID, const GString& text)
    : GException(messageID), mText(ToReadableUTF8(text))
{
}

GCustomException::GCustomException(int messageID, std::string_view text) : GException(messageID), mText(text)
{
}

// The text is copied, but the base captures the context current at the time of copying, not the
// one held by other.
GCustomException::GCustomException(const GCustomException& other) : GException(other), mText(other.mText) {}

GCustomException& GCustomException::operator=(const GCustomException& other)
{
    if (this != &other)
    {
        GException::operator=(other);
        mText = other.mText;
    }
    return *this;
}

GCustomException::~GCustomException() = default;

GLngString GCustomException::GetMessage() const
{
    return GLngString(GString(mText.data(), static_cast<int>(mText.size()), UTF8()));
}
