#include "server/core/GThreadPoolSupport.h"

#include "foundation/system/GDumpStream.h"
#include "server/core/platform/PLinuxDetachedThread.h"

#include <exception>
#include <system_error>

bool (*gThreadPoolStartHookForTesting)() = nullptr;

namespace
{
// glibc keeps the stacks of ended threads for reuse only up to a total size
// (40 MiB); ten workers with the default 8 MiB stacks overflow it, so each
// new worker would map and fault in a fresh stack. Our jobs keep no large
// buffers on the stack.
constexpr size_t kWorkerStackBytes = 1 << 20;
} // namespace

namespace GThreadPoolSupport
{
bool StartDetachedThread(std::function<void()> body)
{
    try
    {
        if (gThreadPoolStartHookForTesting != nullptr && !gThreadPoolStartHookForTesting())
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        PLinuxDetachedThread::Start(std::move(body), kWorkerStackBytes);
        return true;
    }
    catch (const std::exception& error)
    {
        GDump::gDump << " GThreadPool - could not start a thread: " << error.what() << std::endl;
    }
    catch (...)
    {
        GDump::gDump << " GThreadPool - could not start a thread" << std::endl;
    }
    return false;
}

void LogDroppedJobs(int count)
{
    GDump::gDump << " GThreadPool - " << count << " job(s) deleted without running" << std::endl;
}
} // namespace GThreadPoolSupport
