#pragma once

// Starts detached threads with a stack size of our choosing, which
// std::thread cannot give.

#include <cstddef>
#include <functional>

namespace PLinuxDetachedThread
{
// Runs the body on a new detached thread with the given stack size; throws
// std::system_error when the system cannot start one.
void Start(std::function<void()> body, size_t stackBytes);
} // namespace PLinuxDetachedThread
