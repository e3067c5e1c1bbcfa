#include "server/app/GCVToolsLayer.h"

#include "foundation/core/GBasicFramework.h"
#include "foundation/errors/GMessageID.h"
#include "foundation/errors/GSimpleException.h"
#include "foundation/system/GDumpStream.h"
#include "server/clients/GCVCCallRegistry.h"
#include "server/clients/GCVTConnectionTracker.h"
#include "server/clients/GCVTPushSender.h"
#include "server/core/GCVCActiveObject.h"
#include "network/front/GNFront.h"
#include "protocol/management/conversions/ManagementMessages.h"
#include "server/detection/PLinuxCVTServerDetectorReply.h"
#include "server/settings/GCVTSettingsManager.h"
#include "server/soap/GssgsoapException.h"
#include "server/soap/GssSoapServerBase.h"
#include "server/digest/GCVCMD5HashTracker.h"
#include "server/sync/GCVCCommonLayer.h"
#include "server/watcher/GCVTDatabaseWatcher.h"
#include "server/watcher/SettingsChangeForwarder.h"

#include <algorithm>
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
    // Installed in the settings manager; made once the tracker is there.
    std::unique_ptr<SettingsChangeForwarder> settingsListener;
    // Read by any thread through the accessor; replaced on the main thread.
    std::atomic<GCVTSettingsManager*> settingsManager{nullptr};
    std::atomic<GCVTConnectionTracker*> connectionTracker{nullptr};
    std::atomic<GssSoapServerBase*> appServer{nullptr};
    std::atomic<GssSoapServerBase*> clientServer{nullptr};
    std::atomic<PLinuxCVTServerDetectorReply*> detector{nullptr};
};

// The port the server runs on; -1 for none.
int PortOf(const std::atomic<GssSoapServerBase*>& slot)
{
    GssSoapServerBase* server = slot.load();
    return server != nullptr ? server->GetPort() : -1;
}

// Stops the server (waiting for the requests being served) and deletes it.
// Requests still served after the stop bound end the process instead, as
// they use what the caller deletes next.
void DeleteSoapServer(GssSoapServerBase* server)
{
    if (server != nullptr)
    {
        // The same bound as the teardown's wait for active objects.
        server->SetStopBound(GCVToolsLayer::GetStopBound());
        server->StopOrEndProcess();
    }
    delete server;
}

void Hand(std::atomic<GssSoapServerBase*>& slot, GssSoapServerBase* server)
{
    GssSoapServerBase* expected = nullptr;
    if (!slot.compare_exchange_strong(expected, server))
    {
        DeleteSoapServer(server);
        throw GSimpleException(GMessageID::kGeneralException);
    }
}

// Changed on the main thread only; read by active objects too.
std::atomic<int64_t> gInstanceCount{0};
std::atomic<ToolsRecord*> gRecord{nullptr};
std::atomic<int64_t> gStopBoundMilliseconds{30000};
} // namespace

GCVToolsLayer::GCVToolsLayer(const GPathName& md5CachePath, bool flag, const GPathName& networkLibraryFolder)
{
    if (gInstanceCount == 0)
    {
        GNSetLibraryFolder(networkLibraryFolder);
        Start(md5CachePath, flag);
    }
    ++gInstanceCount;
}

GCVToolsLayer::~GCVToolsLayer()
{
    if (--gInstanceCount == 0)
        StopAll();
}

void GCVToolsLayer::Start(const GPathName& md5CachePath, bool flag)
{
    GBasicFramework::Initialize();
    bool commonLayerStarted = false;
    bool networkStarted = false;
    try
    {
        RegisterSoapServerMessages();
        GCVCCommonLayer::Init(md5CachePath, flag);
        commonLayerStarted = true;
        RegisterManagementMessages();
        GNInitialize();
        networkStarted = true;
        gRecord.store(new ToolsRecord());
        // Created idle: the settings manager starts it with the stored watch
        // settings. Connected clients come from the connection tracker.
        GCVTDatabaseWatcher::Sources sources;
        sources.mDigest = [](const GPathName& file, GBuffer& outDigest)
        {
            GCVCMD5HashTracker* tracker = GCVCCommonLayer::GetMD5HashTracker();
            return tracker != nullptr && tracker->GetHash(file, outDigest);
        };
        sources.mHasConnectedClients = []
        {
            GCVTConnectionTracker* tracker = GetConnectionTracker();
            return tracker != nullptr && tracker->HasConnectedClients();
        };
        ToolsRecord* record = gRecord.load();
        sources.mPlanner = [record](GCVTDatabaseWatcher& watcher, const GCVTChangeTable& changes)
        {
            if (GCVTConnectionTracker* tracker = record->connectionTracker.load())
                GCVTDatabaseWatcher::ScanDatabases(watcher, changes, *tracker, record->executor);
        };
        GCVTDatabaseWatcher::CreateInstance(std::move(sources));
        // The tracker's clean-up reads the settings manager of the moment:
        // the application may replace it.
        GCVTConnectionTracker::Sources trackerSources;
        trackerSources.mPost = [record](GCVCActiveObject* object) { record->executor.Post(object, true); };
        trackerSources.mPreferences = [record](GCVTPreferences& outPreferences)
        {
            GCVTSettingsManager* settings = record->settingsManager.load();
            if (settings == nullptr)
                return false;
            settings->GetPreferences(outPreferences);
            return true;
        };
        auto* tracker = new GCVTConnectionTracker(std::move(trackerSources));
        record->connectionTracker.store(tracker);
        record->settingsListener = std::make_unique<SettingsChangeForwarder>(*tracker, record->executor);
        GCVCCallRegistry::Open();
        GCVTPushSender::Shared().Open(tracker);
    }
    catch (...)
    {
        GCVTDatabaseWatcher::DeleteInstance();
        delete gRecord.exchange(nullptr);
        if (networkStarted)
            GNTerminate();
        if (commonLayerStarted)
            GCVCCommonLayer::Term();
        GBasicFramework::Terminate();
        throw;
    }
}

void GCVToolsLayer::StopAll()
{
    // First the sources of new work stop (the detector, the synchronisation
    // and management servers, the database watcher), then
    // the work in progress is waited for, and only then the objects it uses
    // go.
    // Calls to desktop clients are cut first: a client that never answers
    // would otherwise hold a SOAP worker or an active object, and with it
    // the stop, for the call's whole time-out.
    GCVCCallRegistry::ShutDown();
    ToolsRecord* record = gRecord.load();
    if (record != nullptr)
    {
        // Nothing that waits in the queue starts once the stop has begun.
        record->executor.CancelQueuedJobs();
        delete record->detector.exchange(nullptr);
        // Each Stop waits for the requests being served; their handlers use
        // what goes below.
        DeleteSoapServer(record->clientServer.exchange(nullptr));
        DeleteSoapServer(record->appServer.exchange(nullptr));
        record->executor.CancelQueuedJobs();
        // After the servers, whose requests change what it watches. A push
        // it posted before it ended is cancelled with the rest.
        GCVTDatabaseWatcher::DeleteInstance();
        record->executor.CancelQueuedJobs();
        const auto deadline = std::chrono::steady_clock::now() + GetStopBound();
        int running = record->executor.WaitForJobs(GetStopBound());
        // Then the pushes the objects handed on; the calls were cut above.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        running += GCVTPushSender::Shared().Close(std::max(left, std::chrono::milliseconds(0)));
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
    GNTerminate();
    GCVCCommonLayer::Term();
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
    auto manager = std::make_unique<GCVTSettingsManager>(configPath, record->settingsListener.get());
    delete record->settingsManager.exchange(manager.release());
}

GCVTConnectionTracker* GCVToolsLayer::GetConnectionTracker()
{
    ToolsRecord* record = gRecord.load();
    return record != nullptr ? record->connectionTracker.load() : nullptr;
}

GssSoapServerBase* GCVToolsLayer::GetAppSoapServer()
{
    ToolsRecord* record = gRecord.load();
    return record != nullptr ? record->appServer.load() : nullptr;
}

GssSoapServerBase* GCVToolsLayer::GetClientSoapServer()
{
    ToolsRecord* record = gRecord.load();
    return record != nullptr ? record->clientServer.load() : nullptr;
}

void GCVToolsLayer::SetAppSoapServer(GssSoapServerBase* server)
{
    ToolsRecord* record = gRecord.load();
    if (record == nullptr)
    {
        DeleteSoapServer(server);
        throw GSimpleException(GMessageID::kGeneralException);
    }
    Hand(record->appServer, server);
}

void GCVToolsLayer::SetClientSoapServer(GssSoapServerBase* server)
{
    ToolsRecord* record = gRecord.load();
    if (record == nullptr)
    {
        DeleteSoapServer(server);
        throw GSimpleException(GMessageID::kGeneralException);
    }
    Hand(record->clientServer, server);
}

void GCVToolsLayer::StartServerDetector(int port)
{
    ToolsRecord* record = gRecord.load();
    if (record == nullptr)
        throw GSimpleException(GMessageID::kGeneralException);
    // The ports are read at every request: a server not running answers -1.
    auto detector = std::make_unique<PLinuxCVTServerDetectorReply>(
        port, [record] { return PortOf(record->appServer); },
        [record] { return PortOf(record->clientServer); });
    PLinuxCVTServerDetectorReply* expected = nullptr;
    if (!record->detector.compare_exchange_strong(expected, detector.get()))
        throw GSimpleException(GMessageID::kGeneralException);
    (void)detector.release();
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
