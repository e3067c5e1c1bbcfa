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
        // No exception crosses the C boundary: a component that cannot be
        // made (no memory, a failed set-up) is no handle.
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

// Do of a component whose method interruptMethod comes from another thread
// while an operation runs: it goes straight to the component's Interrupt,
// which only raises an atomic flag or signals an event, and leaves the last
// error alone.
template <class Component>
int DoOrInterrupt(void* handle, int method, int interruptMethod, int paramCount, void* params[],
                  int lengths[], int64_t* outValue64) noexcept
{
    if (method != interruptMethod)
        return DoMethod(handle, method, paramCount, params, lengths, outValue64);
    try
    {
        const auto component = std::dynamic_pointer_cast<Component>(KitHandleTable::Find(handle));
        if (component == nullptr)
            return kGNKitErrorBadHandle;
        component->Interrupt();
        return kGNKitOK;
    }
    catch (...)
    {
        // The table's look-up fails only for want of memory.
        return kGNKitErrorNoBuffers;
    }
}

// For components that need no process-wide set-up.
inline void NoStaticInit() {}
} // namespace gnkit

// The entry points of component Name over the kit class Class, all but Do.
#define GNKIT_DEFINE_ENTRY_POINTS_BUT_DO_(Name, Class)                                                       \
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
    GNKIT_API int GNKit_##Name##_GetLastErrorCode(void* handle)                                              \
    {                                                                                                        \
        return gnkit::GetLastErrorCode(handle);                                                              \
    }                                                                                                        \
    GNKIT_API const char* GNKit_##Name##_GetLastError(void* handle)                                          \
    {                                                                                                        \
        return gnkit::GetLastError(handle);                                                                  \
    }

// The seven entry points Create, Destroy, Get, Set, Do, GetLastErrorCode and
// GetLastError of component Name over the kit class Class.
#define GNKIT_DEFINE_ENTRY_POINTS(Name, Class)                                                               \
    GNKIT_DEFINE_ENTRY_POINTS_BUT_DO_(Name, Class)                                                           \
    GNKIT_API int GNKit_##Name##_Do(void* handle, int method, int paramCount, void* params[], int lengths[], \
                                    int64_t* outValue64)                                                     \
    {                                                                                                        \
        return gnkit::DoMethod(handle, method, paramCount, params, lengths, outValue64);                     \
    }

// The same seven for a component whose method InterruptMethod interrupts a
// running operation of Interruptible (Class or a base of it) from any thread.
#define GNKIT_DEFINE_INTERRUPTIBLE_ENTRY_POINTS(Name, Class, Interruptible, InterruptMethod)                 \
    GNKIT_DEFINE_ENTRY_POINTS_BUT_DO_(Name, Class)                                                           \
    GNKIT_API int GNKit_##Name##_Do(void* handle, int method, int paramCount, void* params[], int lengths[], \
                                    int64_t* outValue64)                                                     \
    {                                                                                                        \
        return gnkit::DoOrInterrupt<Interruptible>(handle, method, InterruptMethod, paramCount, params,      \
                                                   lengths, outValue64);                                     \
    }

// StaticInit and StaticDestroy of component Name: StaticInit calls Init (a
// function without arguments, gnkit::NoStaticInit for none) and answers null.
#define GNKIT_DEFINE_STATIC_ENTRY_POINTS(Name, Init)                                                         \
    GNKIT_API void* GNKit_##Name##_StaticInit(void*)                                                         \
    {                                                                                                        \
        Init();                                                                                              \
        return nullptr;                                                                                      \
    }                                                                                                        \
    GNKIT_API int GNKit_##Name##_StaticDestroy()                                                             \
    {                                                                                                        \
        return kGNKitOK;                                                                                     \
    }
