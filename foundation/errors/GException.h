#pragma once

// Base of every exception the foundation raises. An exception carries the
// numeric ID of the message describing the failure and the message of the
// innermost exception context that the thread had open when the exception
// was constructed or copied. Texts are looked up only when the exception is
// reported, in the language current then.
//
// Code that catches an exception to pass it on rethrows the original
// (`throw;`): a copy would take the context open at the point of the copy.

#include "foundation/errors/GLngString.h"

#include <cstdint>

class GException
{
public:
    // Message 2450, "General Exception".
    GException();
    explicit GException(int messageID);
    GException(const GException& other);
    GException& operator=(const GException& other);
    virtual ~GException();

    // The message that describes the failure, without context.
    virtual GLngString GetMessage() const;
    // The context message, ": " and the message.
    virtual GLngString GetMessageWithContext() const;
    virtual int GetMessageID() const;

    // The messages resolved in the current language, "enUS" as fallback.
    GString GetMessageText() const;
    GString GetMessageWithContextText() const;

    const GLngString& GetContextMessage() const { return mContextMessage; }

private:
    void CaptureContext();

    int32_t mMessageID;
    GLngString mContextMessage;
};

// Registers the English texts of the foundation's messages (2450-2465,
// 40000-40300) with the string manager.
void RegisterFoundationMessages();
