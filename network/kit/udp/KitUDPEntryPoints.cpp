// The exported entry points of the UDP component.

#include "network/kit/common/KitEntryPoints.h"
#include "network/kit/udp/KitUDP.h"

GNKIT_API void* GNKit_UDP_Create(GNKitEventSink sink, void* object, const char* /*reserved*/, int /*flags*/)
{
    return gnkit::CreateComponent<gnkit::KitUDP>(sink, object);
}

GNKIT_API int GNKit_UDP_Destroy(void* handle)
{
    return gnkit::DestroyComponent(handle);
}

GNKIT_API void* GNKit_UDP_Get(void* handle, int property, int index, int* outLength, int64_t* outValue64)
{
    return gnkit::GetProperty(handle, property, index, outLength, outValue64);
}

GNKIT_API int GNKit_UDP_Set(void* handle, int property, int index, const void* value, int length)
{
    return gnkit::SetProperty(handle, property, index, value, length);
}

GNKIT_API int GNKit_UDP_Do(void* handle, int method, int paramCount, void* params[], int lengths[],
                           int64_t* outValue64)
{
    return gnkit::DoMethod(handle, method, paramCount, params, lengths, outValue64);
}

GNKIT_API int GNKit_UDP_GetLastErrorCode(void* handle)
{
    return gnkit::GetLastErrorCode(handle);
}

GNKIT_API const char* GNKit_UDP_GetLastError(void* handle)
{
    return gnkit::GetLastError(handle);
}
