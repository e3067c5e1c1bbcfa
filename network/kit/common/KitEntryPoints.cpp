#include "network/kit/common/KitEntryPoints.h"

#include "network/kit/common/KitErrors.h"

namespace gnkit
{
namespace
{
// Runs one Set or Do on a known component with a cleared last error.
template <class Operation> int RunOperation(void* handle, Operation&& operation) noexcept
{
    std::shared_ptr<KitComponent> component;
    try
    {
        component = KitHandleTable::Find(handle);
    }
    catch (...)
    {
        // The table's look-up fails only for want of memory.
        return kGNKitErrorNoBuffers;
    }
    if (component == nullptr)
        return kGNKitErrorBadHandle;
    try
    {
        component->ClearError();
        return operation(*component);
    }
    catch (const std::bad_alloc&)
    {
        return component->Fail(kGNKitErrorNoBuffers);
    }
    catch (...)
    {
        // No exception crosses the C boundary: it becomes the last error.
        return component->Fail(kGNKitErrorEventFailed);
    }
}
} // namespace

int DestroyComponent(void* handle) noexcept
{
    try
    {
        return KitHandleTable::Remove(handle) ? kGNKitOK : kGNKitErrorBadHandle;
    }
    catch (...)
    {
        // No exception crosses the C boundary; the table's look-up fails
        // only for want of memory, and the handle stays unusable.
        return kGNKitErrorBadHandle;
    }
}

void* GetProperty(void* handle, int property, int index, int* outLength, int64_t* outValue64) noexcept
{
    try
    {
        const std::shared_ptr<KitComponent> component = KitHandleTable::Find(handle);
        if (component == nullptr)
            return nullptr;
        return component->Get(property, index, outLength, outValue64);
    }
    catch (...)
    {
        // No exception crosses the C boundary: no value, as for a bad handle.
        return nullptr;
    }
}

int SetProperty(void* handle, int property, int index, const void* value, int length) noexcept
{
    return RunOperation(handle, [&](KitComponent& component)
                        { return component.Set(property, index, value, length); });
}

int DoMethod(void* handle, int method, int paramCount, void* params[], int lengths[],
             int64_t* outValue64) noexcept
{
    return RunOperation(handle, [&](KitComponent& component)
                        { return component.Do(method, paramCount, params, lengths, outValue64); });
}

int GetLastErrorCode(void* handle) noexcept
{
    try
    {
        const std::shared_ptr<KitComponent> component = KitHandleTable::Find(handle);
        return component != nullptr ? component->GetLastErrorCode() : kGNKitErrorBadHandle;
    }
    catch (...)
    {
        // The table's look-up fails only for want of memory.
        return kGNKitErrorNoBuffers;
    }
}

const char* GetLastError(void* handle) noexcept
{
    try
    {
        const std::shared_ptr<KitComponent> component = KitHandleTable::Find(handle);
        // The text lives in the component, which the table keeps alive.
        return component != nullptr ? component->GetLastError() : CodeText(kGNKitErrorBadHandle);
    }
    catch (...)
    {
        // The table's look-up fails only for want of memory.
        return CodeText(kGNKitErrorNoBuffers);
    }
}
} // namespace gnkit

GNKIT_API void* GNKit_EvtStr(void* param, int mode, void* /*value*/, int /*encoding*/)
{
    // Kit events hand out plain zero-terminated texts; none can be replaced.
    return mode == 0 ? param : nullptr;
}
