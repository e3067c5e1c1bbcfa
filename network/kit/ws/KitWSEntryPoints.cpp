// The exported entry points of the WebSocket client and server components.

#include "network/kit/common/KitEntryPoints.h"
#include "network/kit/ws/KitWSClient.h"
#include "network/kit/ws/KitWSServer.h"

GNKIT_API void* GNKit_WSClient_Create(GNKitEventSink sink, void* object, const char* /*reserved*/,
                                      int /*flags*/)
{
    return gnkit::CreateComponent<gnkit::KitWSClient>(sink, object);
}

GNKIT_API int GNKit_WSClient_Destroy(void* handle)
{
    return gnkit::DestroyComponent(handle);
}

GNKIT_API void* GNKit_WSClient_Get(void* handle, int property, int index, int* outLength, int64_t* outValue64)
{
    return gnkit::GetProperty(handle, property, index, outLength, outValue64);
}

GNKIT_API int GNKit_WSClient_Set(void* handle, int property, int index, const void* value, int length)
{
    return gnkit::SetProperty(handle, property, index, value, length);
}

GNKIT_API int GNKit_WSClient_Do(void* handle, int method, int paramCount, void* params[], int lengths[],
                                int64_t* outValue64)
{
    return gnkit::DoMethod(handle, method, paramCount, params, lengths, outValue64);
}

GNKIT_API int GNKit_WSClient_GetLastErrorCode(void* handle)
{
    return gnkit::GetLastErrorCode(handle);
}

GNKIT_API const char* GNKit_WSClient_GetLastError(void* handle)
{
    return gnkit::GetLastError(handle);
}

GNKIT_API void* GNKit_WSClient_StaticInit(void* /*reserved*/)
{
    return nullptr;
}

GNKIT_API int GNKit_WSClient_StaticDestroy()
{
    return kGNKitOK;
}

GNKIT_API void* GNKit_WSServer_Create(GNKitEventSink sink, void* object, const char* /*reserved*/,
                                      int /*flags*/)
{
    return gnkit::CreateComponent<gnkit::KitWSServer>(sink, object);
}

GNKIT_API int GNKit_WSServer_Destroy(void* handle)
{
    return gnkit::DestroyComponent(handle);
}

GNKIT_API void* GNKit_WSServer_Get(void* handle, int property, int index, int* outLength, int64_t* outValue64)
{
    return gnkit::GetProperty(handle, property, index, outLength, outValue64);
}

GNKIT_API int GNKit_WSServer_Set(void* handle, int property, int index, const void* value, int length)
{
    return gnkit::SetProperty(handle, property, index, value, length);
}

GNKIT_API int GNKit_WSServer_Do(void* handle, int method, int paramCount, void* params[], int lengths[],
                                int64_t* outValue64)
{
    return gnkit::DoMethod(handle, method, paramCount, params, lengths, outValue64);
}

GNKIT_API int GNKit_WSServer_GetLastErrorCode(void* handle)
{
    return gnkit::GetLastErrorCode(handle);
}

GNKIT_API const char* GNKit_WSServer_GetLastError(void* handle)
{
    return gnkit::GetLastError(handle);
}

GNKIT_API void* GNKit_WSServer_StaticInit(void* /*reserved*/)
{
    return nullptr;
}

GNKIT_API int GNKit_WSServer_StaticDestroy()
{
    return kGNKitOK;
}
