#include "network/websocket/GNWSEventLoop.h"

namespace
{
// Leaves the flag cleared and the component not waiting, also when a
// callback throws.
class LoopScope
{
public:
    LoopScope(std::atomic<bool>& running, const std::function<void(const char*)>& configure)
        : mRunning(running), mConfigure(configure)
    {
        mConfigure(kGNWSLoopWait);
        mRunning.exchange(true);
    }
    ~LoopScope()
    {
        mRunning.exchange(false);
        try
        {
            mConfigure(kGNWSNoWait);
        }
        catch (...)
        {
            // The kit went away; there is nothing left to configure.
        }
    }
    LoopScope(const LoopScope&) = delete;
    LoopScope& operator=(const LoopScope&) = delete;

private:
    std::atomic<bool>& mRunning;
    const std::function<void(const char*)>& mConfigure;
};
} // namespace

void GNRunWSEventLoop(std::atomic<bool>& running, const std::function<void(const char*)>& configure,
                      const std::function<bool()>& hasConnection, const std::function<void()>& processOnce)
{
    LoopScope scope(running, configure);
    if (!running.load())
        return;
    while (hasConnection())
    {
        processOnce();
        if (!running.load())
            break;
    }
}
