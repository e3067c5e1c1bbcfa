// The exported entry points of the HTTP and WebUpload components.

#include "network/kit/common/KitEntryPoints.h"
#include "network/kit/http/KitHTTP.h"
#include "network/kit/http/KitWebUpload.h"

namespace
{
// Interrupt comes from another thread while the request runs: it touches
// only the component's atomic flag, never its last error.
bool InterruptNoThrow(void* handle, int method, int interruptMethod) noexcept
{
    if (method != interruptMethod)
        return false;
    try
    {
        const std::shared_ptr<gnkit::KitComponent> component = gnkit::KitHandleTable::Find(handle);
        auto* http = dynamic_cast<gnkit::KitHTTPBase*>(component.get());
        if (http == nullptr)
            return false;
        http->Interrupt();
        return true;
    }
    catch (...)
    {
        return false;
    }
}
} // namespace

#define GNKIT_HTTP_FAMILY_DEFINITIONS(Component, Class, InterruptMethod)                                     \
    GNKIT_API void* GNKit_##Component##_Create(GNKitEventSink sink, void* object, const char*, int)          \
    {                                                                                                        \
        return gnkit::CreateComponent<gnkit::Class>(sink, object);                                           \
    }                                                                                                        \
    GNKIT_API int GNKit_##Component##_Destroy(void* handle)                                                  \
    {                                                                                                        \
        return gnkit::DestroyComponent(handle);                                                              \
    }                                                                                                        \
    GNKIT_API void* GNKit_##Component##_Get(void* handle, int property, int index, int* outLength,           \
                                            int64_t* outValue64)                                             \
    {                                                                                                        \
        return gnkit::GetProperty(handle, property, index, outLength, outValue64);                           \
    }                                                                                                        \
    GNKIT_API int GNKit_##Component##_Set(void* handle, int property, int index, const void* value,          \
                                          int length)                                                        \
    {                                                                                                        \
        return gnkit::SetProperty(handle, property, index, value, length);                                   \
    }                                                                                                        \
    GNKIT_API int GNKit_##Component##_Do(void* handle, int method, int paramCount, void* params[],           \
                                         int lengths[], int64_t* outValue64)                                 \
    {                                                                                                        \
        if (InterruptNoThrow(handle, method, InterruptMethod))                                               \
            return kGNKitOK;                                                                                 \
        return gnkit::DoMethod(handle, method, paramCount, params, lengths, outValue64);                     \
    }                                                                                                        \
    GNKIT_API int GNKit_##Component##_GetLastErrorCode(void* handle)                                         \
    {                                                                                                        \
        return gnkit::GetLastErrorCode(handle);                                                              \
    }                                                                                                        \
    GNKIT_API const char* GNKit_##Component##_GetLastError(void* handle)                                     \
    {                                                                                                        \
        return gnkit::GetLastError(handle);                                                                  \
    }                                                                                                        \
    GNKIT_API void* GNKit_##Component##_StaticInit(void*)                                                    \
    {                                                                                                        \
        return nullptr;                                                                                      \
    }                                                                                                        \
    GNKIT_API int GNKit_##Component##_StaticDestroy()                                                        \
    {                                                                                                        \
        return 0;                                                                                            \
    }

GNKIT_HTTP_FAMILY_DEFINITIONS(HTTP, KitHTTP, GNKitHTTP::kInterrupt)
GNKIT_HTTP_FAMILY_DEFINITIONS(WebUpload, KitWebUpload, GNKitWebUpload::kInterrupt)
