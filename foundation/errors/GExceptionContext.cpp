#include "foundation/errors/GExceptionContext.h"

#include "foundation/files/GPathName.h"

GExceptionContext::~GExceptionContext() = default;

GLngString GExceptionContextString::GetMessage() const
{
    // An empty text gives an empty message, as if no context were open.
    GString text(*mText);
    return GLngString(std::move(text));
}

GLngString GExceptionContextStringID::GetMessage() const
{
    return GLngString(mStringID);
}

GLngString GExceptionContextPathName::GetMessage() const
{
    // An empty path gives an empty message, as if no context were open.
    return GLngString(mPath->GetNativePath());
}

GLngString GExceptionContextStringID2PathNames::GetMessage() const
{
    GLngString message(mStringID);
    message.AddArgument(mFirst->GetNativePath());
    message.AddArgument(mSecond->GetNativePath());
    return message;
}
