// The exported entry points of the OAuth component.

#include "network/kit/common/KitEntryPoints.h"
#include "network/kit/oauth/KitOAuth.h"
#include "network/kit/oauth/KitTokenRequest.h"

GNKIT_API void* GNKit_OAuth_Create(GNKitEventSink sink, void* object, const char* /*reserved*/, int /*flags*/)
{
    return gnkit::CreateComponent<gnkit::KitOAuth>(sink, object);
}

GNKIT_API int GNKit_OAuth_Destroy(void* handle)
{
    return gnkit::DestroyComponent(handle);
}

GNKIT_API void* GNKit_OAuth_Get(void* handle, int property, int index, int* outLength, int64_t* outValue64)
{
    return gnkit::GetProperty(handle, property, index, outLength, outValue64);
}

GNKIT_API int GNKit_OAuth_Set(void* handle, int property, int index, const void* value, int length)
{
    return gnkit::SetProperty(handle, property, index, value, length);
}

GNKIT_API int GNKit_OAuth_Do(void* handle, int method, int paramCount, void* params[], int lengths[],
                             int64_t* outValue64)
{
    // The interrupt comes from another thread while the flow runs: it only
    // raises a flag and leaves the running call's last error alone.
    if (method == GNKitOAuth::kInterrupt)
    {
        try
        {
            const auto component =
                std::dynamic_pointer_cast<gnkit::KitOAuth>(gnkit::KitHandleTable::Find(handle));
            if (component == nullptr)
                return kGNKitErrorBadHandle;
            component->Interrupt();
            return kGNKitOK;
        }
        catch (...)
        {
            return kGNKitErrorNoBuffers;
        }
    }
    return gnkit::DoMethod(handle, method, paramCount, params, lengths, outValue64);
}

GNKIT_API int GNKit_OAuth_GetLastErrorCode(void* handle)
{
    return gnkit::GetLastErrorCode(handle);
}

GNKIT_API const char* GNKit_OAuth_GetLastError(void* handle)
{
    return gnkit::GetLastError(handle);
}

GNKIT_API void* GNKit_OAuth_StaticInit(void* /*reserved*/)
{
    gnkit::TokenRequest::GlobalInit();
    return nullptr;
}

GNKIT_API int GNKit_OAuth_StaticDestroy()
{
    return kGNKitOK;
}
