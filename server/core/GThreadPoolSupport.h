#pragma once

// The parts of GThreadPool that do not depend on the job type.

#include <functional>

namespace GThreadPoolSupport
{
// Starts a detached thread that runs the function; false (logged) when the
// system cannot start one.
bool StartDetachedThread(std::function<void()> body);
// Logs that jobs were deleted without running because no thread could be
// started for them.
void LogDroppedJobs(int count);
} // namespace GThreadPoolSupport

// Test-only: when set, called before each thread start; returning false makes
// the start fail as if the system had no resources left. Null in programs.
extern bool (*gThreadPoolStartHookForTesting)();
