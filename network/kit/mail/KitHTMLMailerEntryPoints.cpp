// The exported entry points of the HTMLMailer component.

#include "network/kit/common/KitEntryPoints.h"
#include "network/kit/mail/KitHTMLMailer.h"

#include <curl/curl.h>

GNKIT_API void* GNKit_HTMLMailer_Create(GNKitEventSink sink, void* object, const char* /*reserved*/,
                                        int /*flags*/)
{
    return gnkit::CreateComponent<gnkit::KitHTMLMailer>(sink, object);
}

GNKIT_API int GNKit_HTMLMailer_Destroy(void* handle)
{
    return gnkit::DestroyComponent(handle);
}

GNKIT_API int GNKit_HTMLMailer_CheckIndex(void* handle, int property, int index)
{
    try
    {
        const auto mailer =
            std::dynamic_pointer_cast<gnkit::KitHTMLMailer>(gnkit::KitHandleTable::Find(handle));
        return mailer != nullptr ? mailer->CheckIndex(property, index) : kGNKitErrorBadHandle;
    }
    catch (...)
    {
        return kGNKitErrorBadHandle;
    }
}

GNKIT_API void* GNKit_HTMLMailer_Get(void* handle, int property, int index, int* outLength,
                                     int64_t* outValue64)
{
    return gnkit::GetProperty(handle, property, index, outLength, outValue64);
}

GNKIT_API int GNKit_HTMLMailer_Set(void* handle, int property, int index, const void* value, int length)
{
    return gnkit::SetProperty(handle, property, index, value, length);
}

GNKIT_API int GNKit_HTMLMailer_Do(void* handle, int method, int paramCount, void* params[], int lengths[],
                                  int64_t* outValue64)
{
    return gnkit::DoMethod(handle, method, paramCount, params, lengths, outValue64);
}

GNKIT_API int GNKit_HTMLMailer_GetLastErrorCode(void* handle)
{
    return gnkit::GetLastErrorCode(handle);
}

GNKIT_API const char* GNKit_HTMLMailer_GetLastError(void* handle)
{
    return gnkit::GetLastError(handle);
}

GNKIT_API void* GNKit_HTMLMailer_StaticInit(void* /*reserved*/)
{
    // curl's global set-up; components also make sure of it when created.
    return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK ? reinterpret_cast<void*>(1) : nullptr;
}
