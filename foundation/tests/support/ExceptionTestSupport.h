#pragma once

// The message number of the foundation exception an action throws.

#include <functional>

#include "foundation/errors/GException.h"

// 0 when the action throws nothing.
inline int ThrownMessageID(const std::function<void()>& action)
{
    try
    {
        action();
    }
    catch (const GException& e)
    {
        return e.GetMessageID();
    }
    return 0;
}
