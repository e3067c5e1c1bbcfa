/*
 * Keeps its own message with the text argument added, which GetMessage hands out by value.
 */
#include "server/core/GLngException.h"

GLngException::GLngException(int messageID, const GString& argument)
    : GException(messageID), mMessage(messageID)
{
    mMessage.AddArgument(GString(argument));
}

GLngException::~GLngException() = default;

GLngString GLngException::GetMessage() const
{
    return mMessage;
}
