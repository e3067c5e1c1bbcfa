#include "server/core/GCVToolsLayer.h"

#include "foundation/core/GBasicFramework.h"
#include "foundation/errors/GMessageID.h"
#include "foundation/errors/GSimpleException.h"
#include "foundation/system/GDumpStream.h"
#include "server/clients/GCVCCallRegistry.h"
#include "server/clients/GCVTConnectionTracker.h"
#include "server/core/GCVCActiveObject.h"
#include "server/settings/GCVTSettingsManager.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace
{
// The objects the layer owns. The servers and the connection tracker join
// it with the issues that build them.
struct ToolsRecord
{
    GThreadPool<GCVCActiveObject*> executor{GCVToolsLayer::kGreatestActiveObjects};
    // Read by any thread through the accessor; replaced on the main thread.
    std::atomic<GCVTSettingsManager*> settingsManager{nullptr};
    std::atomic<GCVTConnectionTracker*> connectionTracker{nullptr};
};

// Changed on the main thread only; read by active objects too.
std::atomic<int64_t> gInstanceCount{0};
std::atomic<ToolsRecord*> gRecord{nullptr};
std::atomic<int64_t> gStopBoundMilliseconds{30000};
} // namespace

GCVToolsLayer::GCVToolsLayer(const GPathName& /*md5CachePath*/, bool /*flag*/,
                             const GPathName& /*networkLibraryFolder*/)
{
    if (gInstanceCount == 0)
        Start();
    ++gInstanceCount;
}

GCVToolsLayer::~GCVToolsLayer()
{
    if (--gInstanceCount == 0)
        StopAll();
}

void GCVToolsLayer::Start()
{
    GBasicFramework::Initialize();
    try
    {
        // Next here: the SOAP servers' and the management message tables, the
        // client-synchronisation common layer, the network layer and the
        // database watcher, each undone below when a later step fails.
        gRecord.store(new ToolsRecord());
        gRecord.load()->connectionTracker.store(new GCVTConnectionTracker());
        GCVCCallRegistry::Open();
    }
    catch (...)
    {
        delete gRecord.exchange(nullptr);
        GBasicFramework::Terminate();
        throw;
    }
}

void GCVToolsLayer::StopAll()
{
    // First the sources of new work stop (the detector, the synchronisation
    // and management servers, the database watcher, once they exist), then
    // the work in progress is waited for, and only then the objects it uses
    // go.
    // Calls to desktop clients are cut first: a client that never answers
    // would otherwise hold a SOAP worker or an active object, and with it
    // the stop, for the call's whole time-out.
    GCVCCallRegistry::ShutDown();
    ToolsRecord* record = gRecord.load();
    if (record != nullptr)
    {
        record->executor.CancelQueuedJobs();
        const int running = record->executor.WaitForJobs(GetStopBound());
        if (running > 0)
        {
            // One silent client must not hold the server for ever; what the
            // objects still use stays in place while the process ends.
            GDump::gDump << " GCVToolsLayer - " << running
                         << " active object(s) still running, ending without teardown" << std::endl;
            GDump::gDump.flush();
            std::fflush(nullptr);
            std::_Exit(0);
        }
        // Then the connection tracker and the settings manager.
        delete record->connectionTracker.exchange(nullptr);
        delete record->settingsManager.exchange(nullptr);
        delete gRecord.exchange(nullptr);
    }
    // Then the network layer and the common layer.
    GBasicFramework::Terminate();
}

GCVTSettingsManager* GCVToolsLayer::GetSettingsManager()
{
    ToolsRecord* record = gRecord.load();
    return record != nullptr ? record->settingsManager.load() : nullptr;
}

void GCVToolsLayer::CreateSettingsManager(const GPathName& configPath)
{
    ToolsRecord* record = gRecord.load();
    if (record == nullptr)
        throw GSimpleException(GMessageID::kGeneralException);
    auto manager = std::make_unique<GCVTSettingsManager>(configPath);
    delete record->settingsManager.exchange(manager.release());
}

GCVTConnectionTracker* GCVToolsLayer::GetConnectionTracker()
{
    ToolsRecord* record = gRecord.load();
    return record != nullptr ? record->connectionTracker.load() : nullptr;
}

GCVTAppSoapServer* GCVToolsLayer::GetAppSoapServer()
{
    return nullptr;
}

GCVTClientSoapServer* GCVToolsLayer::GetClientSoapServer()
{
    return nullptr;
}

void GCVToolsLayer::PostActiveObject(GCVCActiveObject* object)
{
    ToolsRecord* record = gRecord.load();
    if (record == nullptr)
    {
        // Nothing could ever run it.
        GDump::gDump << " GCVToolsLayer - active object posted without a tools layer, deleted" << std::endl;
        delete object;
        return;
    }
    record->executor.Post(object, true);
}

int64_t GCVToolsLayer::GetInstanceCount()
{
    return gInstanceCount.load();
}

GThreadPool<GCVCActiveObject*>* GCVToolsLayer::GetExecutor()
{
    ToolsRecord* record = gRecord.load();
    return record != nullptr ? &record->executor : nullptr;
}

void GCVToolsLayer::SetStopBound(std::chrono::milliseconds bound)
{
    gStopBoundMilliseconds.store(bound.count());
}

std::chrono::milliseconds GCVToolsLayer::GetStopBound()
{
    return std::chrono::milliseconds(gStopBoundMilliseconds.load());
}
