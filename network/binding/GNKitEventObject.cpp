/*
 * Drives one kit object by turning typed C++ calls into the kit's generic get, set and do calls.
 * Entry points are looked up on each call instead of being cached, so a kit that has become
 * unbound raises an exception at the next call. Events come back through the static Dispatch into
 * the virtual HandleEvent. A failure stored there in mEventFailure is picked up only by
 * CallMethod, not by the property calls or CallFromAnyThread.
 */
#include "network/binding/GNKitEventObject.h"

#include "network/binding/GNKitEventGuard.h"
#include "foundation/text/GString.h"
#include "network/errors/GNException.h"
#include "network/errors/GNMessageIDs.h"

template <class Fn> Fn GNKitEventObject::Entry(GNKitFunction function) const
{
    void* address = GNKitEntryPoint(mComponent, function);
    if (address == nullptr)
        throw GNException(kGNMsgKitLoadFailed);
    return reinterpret_cast<Fn>(address);
}

GNKitEventObject::GNKitEventObject(GNKitComponent component) : mComponent(component)
{
    mHandle = Entry<GNKitCreateFn>(GNKitFunction::kCreate)(&GNKitEventObject::Dispatch, this, "", 0);
    if (mHandle == nullptr)
        throw GNException(kGNMsgInternalNetworkError, GString(GNKitComponentName(component)));
}

GNKitEventObject::~GNKitEventObject()
{
    // Entry throws when the kit is unbound, which a destructor must not do, so the address is
    // looked up directly and a missing one skips the call.
    void* destroy = GNKitEntryPoint(mComponent, GNKitFunction::kDestroy);
    if (destroy != nullptr)
        reinterpret_cast<GNKitDestroyFn>(destroy)(mHandle);
}

// A positive length is exact and may span zero bytes; otherwise the text runs to its terminator.
// For "abcdef", length 3 gives "abc" and length 0 gives all six characters.
std::string GNKitEventObject::TextParam(void* param, int length)
{
    if (param == nullptr)
        return std::string();
    if (length > 0)
        return std::string(static_cast<const char*>(param), static_cast<size_t>(length));
    return std::string(static_cast<const char*>(param));
}

int GNKitEventObject::Dispatch(void* object, int eventID, int paramCount, void* params[], int lengths[])
{
    // The constructor registered this as a GNKitEventObject*, so the cast back must name the same
    // type, even when a derived class has further bases.
    auto& target = *static_cast<GNKitEventObject*>(object);
    return GNKitGuardedEvent(target, target.mEventFailure,
                             [&](GNKitEventObject& object)
                             { return object.HandleEvent(eventID, paramCount, params, lengths); });
}

int GNKitEventObject::CallMethod(int method, int paramCount, void* params[], int lengths[],
                                 int64_t* outValue64)
{
    const int result =
        Entry<GNKitDoFn>(GNKitFunction::kDo)(mHandle, method, paramCount, params, lengths, outValue64);
    if (mEventFailure != nullptr)
    {
        // Emptying the member before the throw keeps the next CallMethod from raising the same
        // failure again.
        std::exception_ptr failure = nullptr;
        std::swap(failure, mEventFailure);
        std::rethrow_exception(failure);
    }
    return result;
}

int GNKitEventObject::CallFromAnyThread(int method)
{
    // mEventFailure is not synchronized, so it is neither read nor cleared here; the failure stays
    // for the thread running CallMethod.
    return Entry<GNKitDoFn>(GNKitFunction::kDo)(mHandle, method, 0, nullptr, nullptr, nullptr);
}

int GNKitEventObject::CallWithText(int method, const char* text)
{
    void* params[] = {const_cast<char*>(text)};
    int lengths[] = {0};
    return CallMethod(method, 1, params, lengths);
}

int GNKitEventObject::SetInteger(int property, long long value, int index)
{
    return Entry<GNKitSetFn>(GNKitFunction::kSet)(mHandle, property, index,
                                                  reinterpret_cast<void*>(static_cast<intptr_t>(value)), 0);
}

int GNKitEventObject::SetInteger64(int property, int64_t value)
{
    // Passing the address with a size of 8 keeps all 64 bits even where a pointer has only 32.
    return Entry<GNKitSetFn>(GNKitFunction::kSet)(mHandle, property, 0, &value, sizeof value);
}

int GNKitEventObject::SetBytes(int property, const std::string& bytes, int index)
{
    return Entry<GNKitSetFn>(GNKitFunction::kSet)(mHandle, property, index, bytes.c_str(),
                                                  static_cast<int>(bytes.size()));
}

long long GNKitEventObject::GetInteger(int property, int index) const
{
    return IntegerParam(Entry<GNKitGetFn>(GNKitFunction::kGet)(mHandle, property, index, nullptr, nullptr));
}

std::string GNKitEventObject::GetBytes(int property, int index) const
{
    int length = 0;
    void* value = Entry<GNKitGetFn>(GNKitFunction::kGet)(mHandle, property, index, &length, nullptr);
    return TextParam(value, length);
}

std::string GNKitEventObject::GetLastError() const
{
    const char* text = Entry<GNKitGetLastErrorFn>(GNKitFunction::kGetLastError)(mHandle);
    return text != nullptr ? std::string(text) : std::string();
}
