/*
 * Keeps the last error as a code and text that change together, and passes events to the sink.
 */
#include "network/kit/common/KitComponent.h"

#include "network/kit/common/KitErrors.h"

namespace gnkit
{
void KitComponent::ClearError()
{
    mLastErrorCode = 0;
    mLastError.clear();
}

int KitComponent::Fail(int code)
{
    mLastErrorCode = code;
    mLastError = CodeText(code);
    return code;
}

int KitComponent::Fail(int code, const std::string& text)
{
    mLastErrorCode = code;
    mLastError = text;
    return code;
}

int KitComponent::RaiseEvent(int eventID, int paramCount, void* params[], int lengths[])
{
    // Without a sink an event counts as accepted: 0 lets the caller's operation go on.
    if (mSink == nullptr)
        return 0;
    const int result = mSink(mObject, eventID, paramCount, params, lengths);
    if (result != 0)
        Fail(result);
    return result;
}
} // namespace gnkit
