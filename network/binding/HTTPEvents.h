#pragma once

// The decoding of the events the HTTP and WebUpload components share.

#include "network/binding/GNKitObject.h"

#include <string>

namespace gn_http_events
{
// The accept flag of a redirect or certificate event, written back.
inline void WriteAccept(void* param, bool accept)
{
    if (param != nullptr)
        *static_cast<int*>(param) = accept ? 1 : 0;
}

inline bool ReadAccept(void* param)
{
    return param != nullptr && *static_cast<int*>(param) != 0;
}
} // namespace gn_http_events
