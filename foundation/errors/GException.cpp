/*
 * Pairs a message ID with the context message current when the exception is made, and joins the
 * two on request. Construction, copying and assignment all capture context, except construction
 * with the out-of-memory ID. If capturing runs out of memory, the context is left empty and the
 * original failure can still be reported.
 */
#include "foundation/errors/GException.h"

#include "foundation/errors/GExceptionContextRegistry.h"
#include "foundation/errors/GMessageID.h"

#include <new>

namespace
{

// Switches the process's new-handler off for the life of the object, so that
// running out of memory while capturing raises std::bad_alloc at once instead
// of entering the allocator's low-memory handling.
class NewHandlerOff
{
public:
    NewHandlerOff() : mPrevious(std::set_new_handler(nullptr)) {}
    ~NewHandlerOff() { std::set_new_handler(mPrevious); }

private:
    std::new_handler mPrevious;
};
} // namespace

GException::GException() : mMessageID(GMessageID::kGeneralException)
{
    CaptureContext();
}

GException::GException(int messageID) : mMessageID(messageID)
{
    // Out of memory captures nothing: capturing allocates.
    if (messageID == GMessageID::kOutOfMemory)
        return;
    // Declared before the try block, so the previous handler returns only after the catch has run.
    NewHandlerOff handlerOff;
    try
    {
        mContextMessage = GExceptionContextRegistry::GetCurrentMessage();
    }
    catch (const std::bad_alloc&)
    {
        mContextMessage = GLngString();
    }
}

GException::GException(const GException& other) : mMessageID(other.mMessageID)
{
    // The context is captured anew, so a copy may carry a different one from other.
    CaptureContext();
}

GException& GException::operator=(const GException& other)
{
    if (this != &other)
    {
        mMessageID = other.mMessageID;
        CaptureContext();
    }
    return *this;
}

GException::~GException() = default;

void GException::CaptureContext()
{
    try
    {
        mContextMessage = GExceptionContextRegistry::GetCurrentMessage();
    }
    catch (const std::bad_alloc&)
    {
        // On assignment this also drops the context held before.
        mContextMessage = GLngString();
    }
}

GLngString GException::GetMessage() const
{
    return GLngString(mMessageID);
}

GLngString GException::GetMessageWithContext() const
{
    // Without a context the message stands alone, with no leading ": ".
    if (mContextMessage.IsEmpty())
        return GetMessage();
    GLngString joined(mContextMessage);
    joined.Append(GLngString(GString(": ")));
    // A virtual call, so a derived class's own text is used: context "Opening" and text "Disk
    // full" give "Opening: Disk full".
    joined.Append(GetMessage());
    return joined;
}

int GException::GetMessageID() const
{
    return mMessageID;
}

GString GException::GetMessageText() const
{
    return GetMessage().GetText();
}

GString GException::GetMessageWithContextText() const
{
    return GetMessageWithContext().GetText();
}
