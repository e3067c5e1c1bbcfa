#pragma once

// Helpers of the component wrappers' event dispatch: integer parameters,
// and the rule that a handler's exception is kept instead of crossing the
// kit, then rethrown once the kit call has returned.

#include "network/kit/GNKit.h"

#include <cstdint>
#include <exception>
#include <utility>

inline long long GNKitIntegerParam(void* param)
{
    return static_cast<long long>(reinterpret_cast<intptr_t>(param));
}

inline void* GNKitIntegerValue(long long value)
{
    return reinterpret_cast<void*>(static_cast<intptr_t>(value));
}

inline void GNKitRethrowKept(std::exception_ptr& kept)
{
    if (kept != nullptr)
    {
        std::exception_ptr failure = nullptr;
        std::swap(failure, kept);
        std::rethrow_exception(failure);
    }
}

template <class Target, class Handle>
int GNKitGuardedEvent(Target& target, std::exception_ptr& kept, Handle&& handle)
{
    try
    {
        return handle(target);
    }
    catch (...)
    {
        kept = std::current_exception();
        return kGNKitErrorEventFailed;
    }
}
