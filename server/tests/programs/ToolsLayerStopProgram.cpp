// Starts a tools layer, posts an active object that never ends and releases
// the layer with the stop bound given in milliseconds as the argument. The
// release must end the process with exit code 0; returning is a failure.

#include "foundation/files/GPathName.h"
#include "foundation/system/GDumpStream.h"
#include "server/core/GCVCActiveObject.h"
#include "server/app/GCVToolsLayer.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>

namespace
{
std::mutex gMutex;
std::condition_variable gChanged;
bool gStarted = false;

class BlockedForEver : public GCVCActiveObject
{
public:
    void Run() override
    {
        std::unique_lock<std::mutex> lock(gMutex);
        gStarted = true;
        gChanged.notify_all();
        gChanged.wait(lock, [] { return false; });
    }
};
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    {
        GCVToolsLayer layer(GPathName(), true, GPathName());
        GDump::gDump.SetStdoutOutput(true);
        GCVToolsLayer::SetStopBound(std::chrono::milliseconds(std::atoi(argv[1])));
        GCVToolsLayer::PostActiveObject(std::make_unique<BlockedForEver>());
        std::unique_lock<std::mutex> lock(gMutex);
        if (!gChanged.wait_for(lock, std::chrono::seconds(30), [] { return gStarted; }))
            return 4;
    }
    return 3;
}
