#include "foundation/errors/GException.h"

namespace
{
constexpr int kGeneralExceptionID = 2450;
}

GException::GException() : mMessageID(kGeneralExceptionID) {}

GException::GException(int messageID) : mMessageID(messageID) {}

GException::GException(const GException& other) : mMessageID(other.mMessageID) {}

GException& GException::operator=(const GException& other)
{
    if (this != &other)
        mMessageID = other.mMessageID;
    return *this;
}

GException::~GException() = default;

int GException::GetMessageID() const
{
    return mMessageID;
}
