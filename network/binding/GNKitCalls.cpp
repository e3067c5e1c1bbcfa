/*
 * Forwards calls to the kit's UDP and HTMLMailer functions and to its shared string function,
 * passing arguments and results through unchanged. Each call fetches its address from the binding
 * table again, so a reload or unload takes effect at the next call. An unbound function raises
 * GNException, except for the two destroy calls, which return 0.
 */
#include "network/binding/GNKitCalls.h"

#include "network/binding/GNKitBinding.h"
#include "network/errors/GNException.h"
#include "network/errors/GNMessageIDs.h"

namespace
{
// Turns an untyped address into a callable pointer, or throws if it is null. Nothing checks that
// Fn matches the exported function, so each caller must name the right signature. The load-failed
// message also covers a library that opened but lacks this one symbol.
template <class Fn> Fn Bound(void* address)
{
    if (address == nullptr)
        throw GNException(kGNMsgKitLoadFailed);
    return reinterpret_cast<Fn>(address);
}

template <class Fn> Fn BoundUDP(GNKitFunction function)
{
    return Bound<Fn>(GNKitEntryPoint(GNKitComponent::kUDP, function));
}
} // namespace

void* GNKitUDPCreate(GNKitEventSink sink, void* object, const char* reserved, int flags)
{
    return BoundUDP<GNKitCreateFn>(GNKitFunction::kCreate)(sink, object, reserved, flags);
}

int GNKitUDPDestroy(void* handle)
{
    // Skips Bound on purpose: with the entry point gone, as after an unload, cleanup gets 0 and no
    // exception. The handle is then not passed to the kit at all.
    void* destroy = GNKitEntryPoint(GNKitComponent::kUDP, GNKitFunction::kDestroy);
    return destroy != nullptr ? reinterpret_cast<GNKitDestroyFn>(destroy)(handle) : 0;
}

void* GNKitUDPGet(void* handle, int property, int index, int* outLength, int64_t* outValue64)
{
    return BoundUDP<GNKitGetFn>(GNKitFunction::kGet)(handle, property, index, outLength, outValue64);
}

int GNKitUDPSet(void* handle, int property, int index, const void* value, int length)
{
    return BoundUDP<GNKitSetFn>(GNKitFunction::kSet)(handle, property, index, value, length);
}

int GNKitUDPDo(void* handle, int method, int paramCount, void* params[], int lengths[], int64_t* outValue64)
{
    return BoundUDP<GNKitDoFn>(GNKitFunction::kDo)(handle, method, paramCount, params, lengths, outValue64);
}

const char* GNKitUDPGetLastError(void* handle)
{
    return BoundUDP<GNKitGetLastErrorFn>(GNKitFunction::kGetLastError)(handle);
}

// Belongs to no component, so its address comes from a separate slot and not from the table.
void* GNKitEvtStr(void* param, int mode, void* value, int encoding)
{
    return Bound<GNKitEvtStrFn>(GNKitEvtStrEntryPoint())(param, mode, value, encoding);
}

// HTMLMailer
namespace
{
template <class Fn> Fn BoundHTMLMailer(GNKitFunction function)
{
    return Bound<Fn>(GNKitEntryPoint(GNKitComponent::kHTMLMailer, function));
}
} // namespace

void* GNKitHTMLMailerCreate(GNKitEventSink sink, void* object, const char* reserved, int flags)
{
    return BoundHTMLMailer<GNKitCreateFn>(GNKitFunction::kCreate)(sink, object, reserved, flags);
}

int GNKitHTMLMailerDestroy(void* handle)
{
    // Same rule as for UDP: an unbound destroy is a quiet 0.
    void* destroy = GNKitEntryPoint(GNKitComponent::kHTMLMailer, GNKitFunction::kDestroy);
    return destroy != nullptr ? reinterpret_cast<GNKitDestroyFn>(destroy)(handle) : 0;
}

void* GNKitHTMLMailerGet(void* handle, int property, int index, int* outLength, int64_t* outValue64)
{
    return BoundHTMLMailer<GNKitGetFn>(GNKitFunction::kGet)(handle, property, index, outLength, outValue64);
}

int GNKitHTMLMailerSet(void* handle, int property, int index, const void* value, int length)
{
    return BoundHTMLMailer<GNKitSetFn>(GNKitFunction::kSet)(handle, property, index, value, length);
}

int GNKitHTMLMailerDo(void* handle, int method, int paramCount, void* params[], int lengths[],
                      int64_t* outValue64)
{
    return BoundHTMLMailer<GNKitDoFn>(GNKitFunction::kDo)(handle, method, paramCount, params, lengths,
                                                          outValue64);
}

// UDP has no such call because its row in the binding table does not list kGetLastErrorCode.
int GNKitHTMLMailerGetLastErrorCode(void* handle)
{
    return BoundHTMLMailer<GNKitGetLastErrorCodeFn>(GNKitFunction::kGetLastErrorCode)(handle);
}

const char* GNKitHTMLMailerGetLastError(void* handle)
{
    return BoundHTMLMailer<GNKitGetLastErrorFn>(GNKitFunction::kGetLastError)(handle);
}

// Gives access to any component's function, including those without a forwarder here, such as
// kCheckIndex of HTMLMailer. The caller casts the result to the matching signature and never sees
// null, since an unbound entry throws. A kept address goes stale once the library is unloaded, so
// fetch it again for later calls.
void* GNKitBoundEntryPoint(GNKitComponent component, GNKitFunction function)
{
    return Bound<void*>(GNKitEntryPoint(component, function));
}
