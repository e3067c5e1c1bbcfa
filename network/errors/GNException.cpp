/*
 * Builds the exception from a message ID and its texts. AddArgument stores each text twice, in the
 * table for GetArguments and in the message for its placeholders, so the two stay in step.
 */
#include "network/errors/GNException.h"

GNException::GNException(int messageID) : GException(messageID), mMessage(messageID) {}

GNException::GNException(int messageID, const GString& first, const GString& second)
    : GException(messageID), mMessage(messageID)
{
    AddArgument(first);
    // An empty second text is left out, so GetArguments then holds one entry.
    if (!second.IsEmpty())
        AddArgument(second);
}

GNException::GNException(const GNException& other) = default;
GNException& GNException::operator=(const GNException& other) = default;
GNException::~GNException() = default;

GLngString GNException::GetMessage() const
{
    return mMessage;
}

void GNException::AddArgument(const GString& text)
{
    mArguments.Append(text);
    mMessage.AddArgument(GString(text));
}
