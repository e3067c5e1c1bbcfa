#pragma once

#include "foundation/errors/GException.h"

#include <string>
#include <string_view>

// An exception whose message is a text of the thrower's own (a system error
// description, for example); the message ID still classifies the failure.
class GCustomException : public GException
{
public:
    GCustomException(int messageID, std::string_view text);
    GCustomException(const GCustomException& other);
    GCustomException& operator=(const GCustomException& other);
    ~GCustomException() override;

    // The thrower's own text (UTF-8).
    const std::string& GetText() const { return mText; }

private:
    std::string mText;
};
