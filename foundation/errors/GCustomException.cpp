#include "foundation/errors/GCustomException.h"

#include "foundation/text/GEncoding.h"

namespace
{
GEncoding* UTF8()
{
    return GEncoding::GetBuiltIn(GEncoding::kBuiltInUTF8);
}

std::string ToUTF8(const GString& text)
{
    const GBuffer bytes = text.GetBytes(UTF8());
    return std::string(bytes.GetData() != nullptr ? bytes.GetData() : "",
                       static_cast<size_t>(bytes.GetLength()));
}
} // namespace

GCustomException::GCustomException(int messageID, const GString& text)
    : GException(messageID), mText(ToUTF8(text))
{
}

GCustomException::GCustomException(int messageID, std::string_view text) : GException(messageID), mText(text)
{
}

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
