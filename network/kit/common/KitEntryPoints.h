#pragma once

// The shared body of every component's entry points: handle look-up, and the
// rule that no exception crosses the C boundary (memory exhaustion reports
// kGNKitErrorNoBuffers, anything else kGNKitErrorEventFailed).

#include "network/kit/common/KitHandleTable.h"

#include <new>

namespace gnkit
{
template <class Component> void* CreateComponent(GNKitEventSink sink, void* object) noexcept
{
    try
    {
        return KitHandleTable::Add(std::make_shared<Component>(sink, object));
    }
    catch (...)
    {
        return nullptr;
    }
}

int DestroyComponent(void* handle) noexcept;
void* GetProperty(void* handle, int property, int index, int* outLength, int64_t* outValue64) noexcept;
int SetProperty(void* handle, int property, int index, const void* value, int length) noexcept;
int DoMethod(void* handle, int method, int paramCount, void* params[], int lengths[],
             int64_t* outValue64) noexcept;
int GetLastErrorCode(void* handle) noexcept;
const char* GetLastError(void* handle) noexcept;
} // namespace gnkit

// The seven entry points Create, Destroy, Get, Set, Do, GetLastErrorCode and
// GetLastError of component Name over the kit class Class.
#define GNKIT_DEFINE_ENTRY_POINTS(Name, Class)                                                               \
    GNKIT_API void* GNKit_##Name##_Create(GNKitEventSink sink, void* object, const char*, int)               \
    {                                                                                                        \
        return gnkit::CreateComponent<Class>(sink, object);                                                  \
    }                                                                                                        \
    GNKIT_API int GNKit_##Name##_Destroy(void* handle)                                                       \
    {                                                                                                        \
        return gnkit::DestroyComponent(handle);                                                              \
    }                                                                                                        \
    GNKIT_API void* GNKit_##Name##_Get(void* handle, int property, int index, int* outLength,                \
                                       int64_t* outValue64)                                                  \
    {                                                                                                        \
        return gnkit::GetProperty(handle, property, index, outLength, outValue64);                           \
    }                                                                                                        \
    GNKIT_API int GNKit_##Name##_Set(void* handle, int property, int index, const void* value, int length)   \
    {                                                                                                        \
        return gnkit::SetProperty(handle, property, index, value, length);                                   \
    }                                                                                                        \
    GNKIT_API int GNKit_##Name##_Do(void* handle, int method, int paramCount, void* params[], int lengths[], \
                                    int64_t* outValue64)                                                     \
    {                                                                                                        \
        return gnkit::DoMethod(handle, method, paramCount, params, lengths, outValue64);                     \
    }                                                                                                        \
    GNKIT_API int GNKit_##Name##_GetLastErrorCode(void* handle)                                              \
    {                                                                                                        \
        return gnkit::GetLastErrorCode(handle);                                                              \
    }                                                                                                        \
    GNKIT_API const char* GNKit_##Name##_GetLastError(void* handle)                                          \
    {                                                                                                        \
        return gnkit::GetLastError(handle);                                                                  \
    }
