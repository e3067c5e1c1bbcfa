#pragma once

#include <cerrno>
#include <utility>

// Calls a system function again for as long as a signal interrupts it: it
// returns -1 with errno EINTR. Any other result, failures included, is
// handed back as it is, with errno intact.
template <typename Function, typename... Arguments>
auto PUNIXRetry(Function&& function, Arguments&&... arguments)
{
    for (;;)
    {
        auto result = function(arguments...);
        if (!(result == -1 && errno == EINTR))
            return result;
    }
}
