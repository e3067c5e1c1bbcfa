#include "foundation/errors/GCustomException.h"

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
