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
