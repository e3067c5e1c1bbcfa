#pragma once

#include "foundation/errors/GException.h"

// An exception whose message needs an argument, such as the name of a user
// that already exists. Whoever catches it as a GException gets the whole
// message, argument included, through GetMessage.
class GLngException : public GException
{
public:
    // The message is the ID with the text as its first argument (%1).
    GLngException(int messageID, const GString& argument);
    GLngException(const GLngException& other) = default;
    GLngException& operator=(const GLngException& other) = default;
    ~GLngException() override;

    GLngString GetMessage() const override;

private:
    GLngString mMessage;
};
