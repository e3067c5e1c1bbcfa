/*
 * Owns one kit object and forwards property, method and error calls to it through entry points
 * looked up at each call. The sink and its object come from the caller and go to the kit
 * unchanged. No handler exception is kept here, so Do simply returns the kit's result.
 */
#include "network/binding/GNKitObject.h"

#include "network/errors/GNException.h"
#include "network/errors/GNMessageIDs.h"

#include <cstdint>

namespace
{
template <class Fn> Fn BoundFunction(GNKitComponent component, GNKitFunction function)
{
    void* address = GNKitEntryPoint(component, function);
    if (address == nullptr)
        throw GNException(kGNMsgKitLoadFailed);
    return reinterpret_cast<Fn>(address);
}
} // namespace

// The handle is created in the initializer list from the parameter, so an unbound kit throws
// before there is anything to destroy. A null handle throws too, so the destructor only ever runs
// with a real one.
GNKitObject::GNKitObject(GNKitComponent component, GNKitEventSink sink, void* object)
    : mComponent(component),
      mHandle(BoundFunction<GNKitCreateFn>(component, GNKitFunction::kCreate)(sink, object, "", 0))
{
    if (mHandle == nullptr)
        throw GNException(kGNMsgInternalNetworkError, GString(GNKitComponentName(component)));
}

GNKitObject::~GNKitObject()
{
    // The throwing lookup in BoundFunction is avoided because an exception must not leave a
    // destructor.
    void* destroy = GNKitEntryPoint(mComponent, GNKitFunction::kDestroy);
    if (destroy != nullptr)
        reinterpret_cast<GNKitDestroyFn>(destroy)(mHandle);
}

void* GNKitObject::Get(int property, int index, int* outLength) const
{
    return BoundFunction<GNKitGetFn>(mComponent, GNKitFunction::kGet)(mHandle, property, index, outLength,
                                                                      nullptr);
}

// The kit may answer through the 64-bit output or the returned pointer. An output of 5000000000 is
// returned as it is; an output left at 0 with a pointer value of 25 gives 25; if both are zero the
// result is 0.
long long GNKitObject::GetInteger(int property, int index) const
{
    int64_t value = 0;
    const void* result =
        BoundFunction<GNKitGetFn>(mComponent, GNKitFunction::kGet)(mHandle, property, index, nullptr, &value);
    return value != 0 ? value : static_cast<long long>(reinterpret_cast<intptr_t>(result));
}

// Const covers only the stored handle, which does not change; the kit object behind it does.
int GNKitObject::Set(int property, int index, const void* value, int length) const
{
    return BoundFunction<GNKitSetFn>(mComponent, GNKitFunction::kSet)(mHandle, property, index, value,
                                                                      length);
}

int GNKitObject::SetInteger(int property, long long value, int index) const
{
    // The number itself travels in the pointer argument, with length 0; it is not an address to
    // read from.
    return Set(property, index, reinterpret_cast<const void*>(static_cast<intptr_t>(value)), 0);
}

int GNKitObject::SetText(int property, const char* text, int length) const
{
    return Set(property, 0, text, length);
}

int GNKitObject::Do(int method, int paramCount, void* params[], int lengths[]) const
{
    return BoundFunction<GNKitDoFn>(mComponent, GNKitFunction::kDo)(mHandle, method, paramCount, params,
                                                                    lengths, nullptr);
}

int GNKitObject::GetLastErrorCode() const
{
    return BoundFunction<GNKitGetLastErrorCodeFn>(mComponent, GNKitFunction::kGetLastErrorCode)(mHandle);
}

const char* GNKitObject::GetLastError() const
{
    return BoundFunction<GNKitGetLastErrorFn>(mComponent, GNKitFunction::kGetLastError)(mHandle);
}
