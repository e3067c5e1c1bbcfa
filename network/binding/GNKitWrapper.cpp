/*
 * Gives derived component wrappers a kit object with typed property access and method calls. Each
 * call fetches its entry point through GNKitBoundEntryPoint, which throws when the kit is unbound.
 * A derived dispatcher stores a handler's exception with KeepEventFailure while the kit is still
 * running, and CallMethod, which CallWithText also uses, raises it afterwards. Property calls do
 * not look at that stored failure.
 */
#include "network/binding/GNKitWrapper.h"

#include "network/binding/GNKitBinding.h"
#include "network/binding/GNKitCalls.h"
#include "network/errors/GNException.h"
#include "network/errors/GNMessageIDs.h"

#include <cstdint>

namespace
{
template <class Fn> Fn Entry(GNKitComponent component, GNKitFunction function)
{
    return reinterpret_cast<Fn>(GNKitBoundEntryPoint(component, function));
}
} // namespace

// If creation throws or yields null, the constructor fails and the destructor does not run, so a
// finished wrapper holds a non-null handle.
GNKitWrapper::GNKitWrapper(GNKitComponent component, GNKitEventSink sink, void* object)
    : mComponent(component),
      mHandle(Entry<GNKitCreateFn>(component, GNKitFunction::kCreate)(sink, object, "", 0))
{
    if (mHandle == nullptr)
        throw GNException(kGNMsgInternalNetworkError, GString(GNKitComponentName(component)));
}

GNKitWrapper::~GNKitWrapper()
{
    // After an unload the entry point is gone, and with it the component.
    void* destroy = GNKitEntryPoint(mComponent, GNKitFunction::kDestroy);
    // The lookup above returns null where Entry would throw, which keeps exceptions out of the
    // destructor.
    if (destroy != nullptr)
        reinterpret_cast<GNKitDestroyFn>(destroy)(mHandle);
}

long long GNKitWrapper::IntegerParam(void* param)
{
    return static_cast<long long>(reinterpret_cast<intptr_t>(param));
}

long long GNKitWrapper::GetInteger(int property, int index) const
{
    int64_t value64 = 0;
    void* value =
        Entry<GNKitGetFn>(mComponent, GNKitFunction::kGet)(mHandle, property, index, nullptr, &value64);
    return IntegerParam(value);
}

// The returned pointer is the kit's own, not a copy made here. The length is cleared before the
// call in case the kit leaves it alone, and again on null, so a null result comes with length 0.
const char* GNKitWrapper::GetBytes(int property, int index, int& outLength) const
{
    outLength = 0;
    void* value =
        Entry<GNKitGetFn>(mComponent, GNKitFunction::kGet)(mHandle, property, index, &outLength, nullptr);
    if (value == nullptr)
        outLength = 0;
    return static_cast<const char*>(value);
}

int GNKitWrapper::SetInteger(int property, long long value)
{
    return Entry<GNKitSetFn>(mComponent, GNKitFunction::kSet)(
        mHandle, property, 0, reinterpret_cast<void*>(static_cast<intptr_t>(value)), 0);
}

int GNKitWrapper::SetText(int property, const char* text)
{
    // Null becomes an empty text, and length 0 tells the kit to read up to the terminator.
    return Entry<GNKitSetFn>(mComponent, GNKitFunction::kSet)(mHandle, property, 0,
                                                              text != nullptr ? text : "", 0);
}

int GNKitWrapper::CallMethod(int method, int paramCount, void* params[], int lengths[])
{
    const int result = Entry<GNKitDoFn>(mComponent, GNKitFunction::kDo)(mHandle, method, paramCount, params,
                                                                        lengths, nullptr);
    if (mEventFailure != nullptr)
    {
        // The failure is moved out first, leaving the member empty for the next call; the kit's
        // result is dropped in favour of the exception.
        std::exception_ptr failure = nullptr;
        std::swap(failure, mEventFailure);
        std::rethrow_exception(failure);
    }
    return result;
}

int GNKitWrapper::CallWithText(int method, const char* text)
{
    // The kit takes parameters as non-const pointers, so the cast only fits its signature; null is
    // sent as an empty text.
    void* params[] = {const_cast<char*>(text != nullptr ? text : "")};
    int lengths[] = {0};
    return CallMethod(method, 1, params, lengths);
}

int GNKitWrapper::GetLastErrorCode() const
{
    return Entry<GNKitGetLastErrorCodeFn>(mComponent, GNKitFunction::kGetLastErrorCode)(mHandle);
}

const char* GNKitWrapper::GetLastError() const
{
    return Entry<GNKitGetLastErrorFn>(mComponent, GNKitFunction::kGetLastError)(mHandle);
}
