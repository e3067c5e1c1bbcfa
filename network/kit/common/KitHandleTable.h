#pragma once

// The live components of the process, by handle. A handle is a number, not
// an address, and is never reused, so a destroyed or made-up handle is
// recognised instead of being followed.

#include "network/kit/common/KitComponent.h"

#include <memory>

namespace gnkit
{
class KitHandleTable
{
public:
    static void* Add(std::shared_ptr<KitComponent> component);
    // Null for an unknown handle. The caller's reference keeps the component
    // alive while it works, even when another call destroys the handle.
    static std::shared_ptr<KitComponent> Find(void* handle);
    static bool Remove(void* handle);
};
} // namespace gnkit
