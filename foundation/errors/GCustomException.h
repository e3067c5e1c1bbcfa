#pragma once

#include "foundation/errors/GException.h"

#include <string>
#include <string_view>

// An exception whose message is a text of the thrower's own (a system error
// description, for example); the message ID still classifies the failure.
// The text is kept as UTF-8, so it can be raised before the encodings exist.
class GCustomException : public GException
{
public:
    GCustomException(int messageID, const GString& text);
    // The text as UTF-8.
    GCustomException(int messageID, std::string_view text);
    GCustomException(int messageID, const char* text)
        : GCustomException(messageID, std::string_view(text != nullptr ? text : ""))
    {
    }
    GCustomException(const GCustomException& other);
    GCustomException& operator=(const GCustomException& other);
    ~GCustomException() override;

    // A message made of the text alone.
    GLngString GetMessage() const override;

    // The thrower's own text (UTF-8).
    const std::string& GetText() const { return mText; }

private:
    std::string mText;
};
