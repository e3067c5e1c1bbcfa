#include "foundation/errors/GExceptionContext.h"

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
