// The exported entry points of the MIME component.

#include "network/kit/common/KitEntryPoints.h"
#include "network/kit/mime/KitMIME.h"

GNKIT_API void* GNKit_MIME_Create(GNKitEventSink sink, void* object, const char* /*reserved*/, int /*flags*/)
{
    return gnkit::CreateComponent<gnkit::KitMIME>(sink, object);
}

GNKIT_API int GNKit_MIME_Destroy(void* handle)
{
    return gnkit::DestroyComponent(handle);
}

GNKIT_API void* GNKit_MIME_Get(void* handle, int property, int index, int* outLength, int64_t* outValue64)
{
    return gnkit::GetProperty(handle, property, index, outLength, outValue64);
}

GNKIT_API int GNKit_MIME_Set(void* handle, int property, int index, const void* value, int length)
{
    return gnkit::SetProperty(handle, property, index, value, length);
}

GNKIT_API int GNKit_MIME_Do(void* handle, int method, int paramCount, void* params[], int lengths[],
                            int64_t* outValue64)
{
    return gnkit::DoMethod(handle, method, paramCount, params, lengths, outValue64);
}

GNKIT_API int GNKit_MIME_GetLastErrorCode(void* handle)
{
    return gnkit::GetLastErrorCode(handle);
}

GNKIT_API const char* GNKit_MIME_GetLastError(void* handle)
{
    return gnkit::GetLastError(handle);
}

GNKIT_API void* GNKit_MIME_StaticInit(void* /*reserved*/)
{
    return nullptr;
}

GNKIT_API int GNKit_MIME_StaticDestroy()
{
    return 0;
}
