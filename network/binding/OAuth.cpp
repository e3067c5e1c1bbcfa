/*
 * Forwards properties and methods to the kit object and turns its return-URL and log events into
 * virtual calls. The constructor registers Dispatch with the object's address, and Dispatch runs
 * the handler inside a guard that shares mEventFailure with GetAuthorization. That method looks at
 * the kept failure only after the kit has returned.
 */
#include "network/binding/OAuth.h"

#include "network/binding/GNKitEventGuard.h"

OAuth::OAuth() : mKit(GNKitComponent::kOAuth, &OAuth::Dispatch, this) {}

OAuth::~OAuth() = default;

int OAuth::Dispatch(void* object, int eventID, int paramCount, void* params[], int lengths[])
{
    OAuth& target = *static_cast<OAuth*>(object);
    return GNKitGuardedEvent(target, target.mEventFailure,
                             [&](OAuth& client)
                             {
                                 if (eventID == GNKitOAuth::kReturnURL && paramCount >= 3)
                                 {
                                     // These start as null and 0, so a handler that sets nothing
                                     // sends the kit no header and no body.
                                     const char* header = nullptr;
                                     const char* body = nullptr;
                                     int bodyLength = 0;
                                     const int result = client.FireReturnURL(
                                         static_cast<const char*>(params[0]), header, body, bodyLength);
                                     // The handler's answers go back in the slots the kit passed
                                     // in. Only the body carries a length. If the handler throws,
                                     // these writes are skipped.
                                     params[1] = const_cast<char*>(header);
                                     params[2] = const_cast<char*>(body);
                                     lengths[2] = bodyLength;
                                     return result;
                                 }
                                 if (eventID == GNKitOAuth::kLog && paramCount >= 2)
                                     return client.FireLog(static_cast<const char*>(params[0]),
                                                           static_cast<const char*>(params[1]));
                                 return 0;
                             });
}

int OAuth::SetOAuthText(int property, const char* text, int length)
{
    return mKit.SetText(property, text, length);
}

int OAuth::SetOAuthInteger(int property, long long value)
{
    return mKit.SetInteger(property, value);
}

const char* OAuth::GetOAuthBytes(int property, int& outLength) const
{
    // Cleared first, so the caller reads 0 if the kit reports no length.
    outLength = 0;
    return static_cast<const char*>(mKit.Get(property, 0, &outLength));
}

int OAuth::Config(const char* setting)
{
    void* params[] = {const_cast<char*>(setting)};
    int lengths[] = {0};
    return mKit.Do(GNKitOAuth::kConfig, 1, params, lengths);
}

const char* OAuth::GetAuthorization()
{
    // An output slot: the kit puts the text's address here. It starts as null, so the method
    // returns null when nothing is written.
    void* params[] = {nullptr};
    int lengths[] = {0};
    mKit.Do(GNKitOAuth::kGetAuthorization, 1, params, lengths);
    // Must come before the return, or a handler's exception would be taken for an ordinary missing
    // text.
    GNKitRethrowKept(mEventFailure);
    return static_cast<const char*>(params[0]);
}

int OAuth::Interrupt()
{
    return mKit.Do(GNKitOAuth::kInterrupt, 0, nullptr, nullptr);
}

int OAuth::GetLastErrorCode() const
{
    return mKit.GetLastErrorCode();
}

const char* OAuth::GetLastError() const
{
    return mKit.GetLastError();
}

int OAuth::FireReturnURL(const char*, const char*&, const char*&, int&)
{
    return 0;
}

int OAuth::FireLog(const char*, const char*)
{
    return 0;
}
