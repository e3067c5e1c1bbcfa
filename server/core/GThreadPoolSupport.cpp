#include "server/core/GThreadPoolSupport.h"

#include "foundation/system/GDumpStream.h"

#include <exception>
#include <thread>

bool (*gThreadPoolStartHookForTesting)() = nullptr;

namespace GThreadPoolSupport
{
bool StartDetachedThread(std::function<void()> body)
{
    try
    {
        if (gThreadPoolStartHookForTesting != nullptr && !gThreadPoolStartHookForTesting())
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        std::thread(std::move(body)).detach();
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
