#pragma once

// The one exception type of the network layer: a network or e-mail message
// ID with up to two text arguments, which fill %1 and %2 of the message.

#include "foundation/core/GTable.h"
#include "foundation/errors/GException.h"
#include "foundation/errors/GLngString.h"
#include "foundation/text/GString.h"

class GNException : public GException
{
public:
    explicit GNException(int messageID);
    // The first text is always an argument, even when empty; the second only
    // when it is not empty.
    GNException(int messageID, const GString& first, const GString& second = GString());
    GNException(const GNException& other);
    GNException& operator=(const GNException& other);
    ~GNException() override;

    GLngString GetMessage() const override;
    const GTable<GString>& GetArguments() const { return mArguments; }

private:
    void AddArgument(const GString& text);

    GLngString mMessage;
    GTable<GString> mArguments;
};
