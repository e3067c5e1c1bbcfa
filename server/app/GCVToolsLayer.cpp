#include "server/app/GCVToolsLayer.h"

#include "foundation/core/GBasicFramework.h"
#include "foundation/errors/GMessageID.h"
#include "foundation/errors/GSimpleException.h"
#include "foundation/system/GDumpStream.h"
#include "network/front/GNFront.h"
#include "protocol/management/conversions/ManagementMessages.h"
#include "server/clients/GCVCCallRegistry.h"
#include "server/clients/GCVTConnectionTracker.h"
#include "server/clients/GCVTPushSender.h"
#include "server/core/GCVCActiveObject.h"
#include "server/detection/PLinuxCVTServerDetectorReply.h"
#include "server/digest/GCVCMD5HashTracker.h"
#include "server/settings/GCVTPreferences.h"
#include "server/settings/GCVTSettingsManager.h"
#include "server/soap/GssSoapServerBase.h"
#include "server/soap/GssgsoapException.h"
#include "server/sync/GCVCCommonLayer.h"
#include "server/watcher/GCVTDatabaseWatcher.h"
#include "server/watcher/SettingsChangeForwarder.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <utility>

namespace
{
// Holds the foundation while the objects run.
struct FoundationRun
{
    FoundationRun() { GBasicFramework::Initialize(); }
    ~FoundationRun() { GBasicFramework::Terminate(); }
    FoundationRun(const FoundationRun&) = delete;
    FoundationRun& operator=(const FoundationRun&) = delete;
};

// Holds the network layer while the objects run.
struct NetworkRun
{
    NetworkRun() { GNInitialize(); }
    ~NetworkRun() { GNTerminate(); }
    NetworkRun(const NetworkRun&) = delete;
    NetworkRun& operator=(const NetworkRun&) = delete;
};

// Stops the server (waiting for the requests being served) and deletes it.
// Requests still served after the stop bound end the process instead, as
// they use what the caller deletes next.
void DeleteSoapServer(std::unique_ptr<GssSoapServerBase> server)
{
    if (server == nullptr)
        return;
    // The same bound as the teardown's wait for active objects.
    server->SetStopBound(GCVToolsLayer::GetStopBound());
    server->StopOrEndProcess();
}

// The objects of the layer, each made in the start order below and handed
// what it uses of those before it. A step that fails undoes the steps before
// it in reverse.
//
// The stop (Stop) goes in this order:
// 1. The calls to desktop clients are cut: a client that never answers would
//    otherwise hold a SOAP worker or an active object, and with it the stop,
//    for the call's whole time-out.
// 2. The sources of new work end: the detector, the synchronisation server,
//    the management server (each waits for the requests being served, whose
//    handlers use everything below), then the database watcher, whose
//    folders the requests change. The executor's queue is cancelled before
//    them, after the servers and after the watcher: nothing waiting starts
//    once the stop has begun, and a push they posted on their way out goes
//    unrun.
// 3. The work in progress is waited for within the stop bound: the active
//    objects, then the pushes they handed to the push sender. Past the bound
//    the process ends without teardown, since that work still uses what
//    comes next.
// 4. What the work used: the connection tracker, then the settings manager;
//    then, in reverse of their start, the settings listener, the executor,
//    the network layer, the common layer and the foundation.
class Tools
{
public:
    Tools(const GPathName& md5CachePath, bool writeAtShutDown)
    {
        mFoundation = std::make_unique<FoundationRun>();
        RegisterSoapServerMessages();
        mCommonLayer = std::make_unique<GCVCCommonLayer>(md5CachePath, writeAtShutDown);
        RegisterManagementMessages();
        mNetwork = std::make_unique<NetworkRun>();
        mExecutor = std::make_unique<GThreadPool<GCVCActiveObject*>>(GCVToolsLayer::kGreatestActiveObjects);
        // Created idle: the settings manager starts it with the stored watch
        // settings.
        mWatcher = std::make_unique<GCVTDatabaseWatcher>(WatcherSources());
        mTracker = std::make_unique<GCVTConnectionTracker>(TrackerSources());
        mSettingsListener = std::make_unique<SettingsChangeForwarder>(*mWatcher, *mTracker, *mExecutor);
        GCVCCallRegistry::Open();
        GCVTPushSender::Shared().Open(mTracker.get());
    }
    Tools(const Tools&) = delete;
    Tools& operator=(const Tools&) = delete;

    // Steps 1 to 3 and the first half of 4 above; the rest goes with the
    // object. Ends the process when the work outlasts the bound.
    void Stop()
    {
        GCVCCallRegistry::ShutDown();
        mExecutor->CancelQueuedJobs();
        Take(mDetector).reset();
        DeleteSoapServer(Take(mClientServer));
        DeleteSoapServer(Take(mAppServer));
        mExecutor->CancelQueuedJobs();
        mWatcher.reset();
        mExecutor->CancelQueuedJobs();
        const std::chrono::milliseconds bound = GCVToolsLayer::GetStopBound();
        const auto deadline = std::chrono::steady_clock::now() + bound;
        int running = mExecutor->WaitForJobs(bound);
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
        mTracker.reset();
        Take(mSettingsManager).reset();
    }

    GThreadPool<GCVCActiveObject*>& GetExecutor() { return *mExecutor; }
    // Null once the stop has deleted it.
    GCVTConnectionTracker* GetTracker() { return mTracker.get(); }
    GCVTDatabaseWatcher* GetWatcher() { return mWatcher.get(); }

    GCVTSettingsManager* GetSettingsManager() const { return Read(mSettingsManager); }
    GssSoapServerBase* GetAppServer() const { return Read(mAppServer); }
    GssSoapServerBase* GetClientServer() const { return Read(mClientServer); }

    void CreateSettingsManager(const GPathName& configPath)
    {
        auto manager = std::make_unique<GCVTSettingsManager>(configPath, mSettingsListener.get());
        {
            std::lock_guard<std::mutex> lock(mSlotLock);
            std::swap(manager, mSettingsManager);
        }
        // The one replaced goes outside the lock.
    }

    void SetAppServer(std::unique_ptr<GssSoapServerBase> server) { Hand(mAppServer, std::move(server)); }
    void SetClientServer(std::unique_ptr<GssSoapServerBase> server)
    {
        Hand(mClientServer, std::move(server));
    }

    void StartServerDetector(int port)
    {
        // The ports are read at every request: a server not running answers -1.
        auto detector = std::make_unique<PLinuxCVTServerDetectorReply>(
            port, [this] { return PortOf(mAppServer); }, [this] { return PortOf(mClientServer); });
        std::lock_guard<std::mutex> lock(mSlotLock);
        if (mDetector != nullptr)
            throw GSimpleException(GMessageID::kGeneralException);
        mDetector = std::move(detector);
    }

    ManagerServices GetManagerServices() const
    {
        ManagerServices services;
        services.mSettings = GetSettingsManager();
        services.mTracker = mTracker.get();
        services.mSyncServer = [this](int& outPort, GString& outHost)
        {
            std::lock_guard<std::mutex> lock(mSlotLock);
            if (mClientServer == nullptr)
                return false;
            outPort = mClientServer->GetPort();
            outHost = mClientServer->GetHost();
            return true;
        };
        return services;
    }

    SynchronizeServices GetSynchronizeServices() const
    {
        SynchronizeServices services;
        services.mSettings = GetSettingsManager();
        services.mTracker = mTracker.get();
        services.mExecutor = mExecutor.get();
        return services;
    }

private:
    GCVTDatabaseWatcher::Sources WatcherSources()
    {
        GCVTDatabaseWatcher::Sources sources;
        sources.mDigest = [](const GPathName& file, GBuffer& outDigest)
        {
            GCVCMD5HashTracker* digests = GCVCCommonLayer::GetMD5HashTracker();
            return digests != nullptr && digests->GetHash(file, outDigest);
        };
        // The tracker is made right after the watcher, whose thread the
        // settings manager starts later still.
        sources.mHasConnectedClients = [this]
        { return mTracker != nullptr && mTracker->HasConnectedClients(); };
        sources.mPlanner = [this](GCVTDatabaseWatcher& watcher, const GCVTChangeTable& changes)
        {
            GCVTSettingsManager* settings = GetSettingsManager();
            if (settings != nullptr && mTracker != nullptr)
                GCVTDatabaseWatcher::ScanDatabases(watcher, changes, *settings, *mTracker, *mExecutor);
        };
        return sources;
    }

    GCVTConnectionTracker::Sources TrackerSources()
    {
        GCVTConnectionTracker::Sources sources;
        sources.mPost = [this](std::unique_ptr<GCVCActiveObject> object)
        { mExecutor->Post(std::move(object)); };
        // The clean-up reads the settings manager of the moment: the
        // application may replace it.
        sources.mPreferences = [this](GCVTPreferences& outPreferences)
        {
            GCVTSettingsManager* settings = GetSettingsManager();
            if (settings == nullptr)
                return false;
            settings->GetPreferences(outPreferences);
            return true;
        };
        return sources;
    }

    template <class T> T* Read(const std::unique_ptr<T>& slot) const
    {
        std::lock_guard<std::mutex> lock(mSlotLock);
        return slot.get();
    }

    template <class T> std::unique_ptr<T> Take(std::unique_ptr<T>& slot)
    {
        std::lock_guard<std::mutex> lock(mSlotLock);
        return std::move(slot);
    }

    // The port the server runs on; -1 for none.
    int PortOf(const std::unique_ptr<GssSoapServerBase>& slot) const
    {
        std::lock_guard<std::mutex> lock(mSlotLock);
        return slot != nullptr ? slot->GetPort() : -1;
    }

    void Hand(std::unique_ptr<GssSoapServerBase>& slot, std::unique_ptr<GssSoapServerBase> server)
    {
        {
            std::lock_guard<std::mutex> lock(mSlotLock);
            if (slot == nullptr)
            {
                slot = std::move(server);
                return;
            }
        }
        DeleteSoapServer(std::move(server));
        throw GSimpleException(GMessageID::kGeneralException);
    }

    // In start order; the order and reasons of the stop are above.
    std::unique_ptr<FoundationRun> mFoundation;
    std::unique_ptr<GCVCCommonLayer> mCommonLayer;
    std::unique_ptr<NetworkRun> mNetwork;
    std::unique_ptr<GThreadPool<GCVCActiveObject*>> mExecutor;
    std::unique_ptr<GCVTDatabaseWatcher> mWatcher;
    std::unique_ptr<GCVTConnectionTracker> mTracker;
    // Installed in the settings manager.
    std::unique_ptr<SettingsChangeForwarder> mSettingsListener;
    // Made, handed over or started by the application after the start, on
    // any thread, and read by any thread: replaced and read under the lock.
    mutable std::mutex mSlotLock;
    std::unique_ptr<GCVTSettingsManager> mSettingsManager;
    std::unique_ptr<GssSoapServerBase> mAppServer;
    std::unique_ptr<GssSoapServerBase> mClientServer;
    std::unique_ptr<PLinuxCVTServerDetectorReply> mDetector;
};

// Changed on the main thread only; read by active objects too.
std::atomic<int64_t> gInstanceCount{0};
std::atomic<Tools*> gTools{nullptr};
std::atomic<int64_t> gStopBoundMilliseconds{30000};

// The running objects; throws when no layer exists.
Tools& Running()
{
    Tools* tools = gTools.load();
    if (tools == nullptr)
        throw GSimpleException(GMessageID::kGeneralException);
    return *tools;
}
} // namespace

GCVToolsLayer::GCVToolsLayer(const GPathName& md5CachePath, bool writeAtShutDown,
                             const GPathName& networkLibraryFolder)
{
    if (gInstanceCount == 0)
    {
        GNSetLibraryFolder(networkLibraryFolder);
        gTools.store(new Tools(md5CachePath, writeAtShutDown));
    }
    ++gInstanceCount;
}

GCVToolsLayer::~GCVToolsLayer()
{
    if (--gInstanceCount != 0)
        return;
    Tools* tools = gTools.load();
    tools->Stop();
    // Unpublished before the rest goes: the accessors answer null from here.
    delete gTools.exchange(nullptr);
}

GCVTSettingsManager* GCVToolsLayer::GetSettingsManager()
{
    Tools* tools = gTools.load();
    return tools != nullptr ? tools->GetSettingsManager() : nullptr;
}

void GCVToolsLayer::CreateSettingsManager(const GPathName& configPath)
{
    Running().CreateSettingsManager(configPath);
}

GCVTConnectionTracker* GCVToolsLayer::GetConnectionTracker()
{
    Tools* tools = gTools.load();
    return tools != nullptr ? tools->GetTracker() : nullptr;
}

GCVTDatabaseWatcher* GCVToolsLayer::GetDatabaseWatcher()
{
    Tools* tools = gTools.load();
    return tools != nullptr ? tools->GetWatcher() : nullptr;
}

GssSoapServerBase* GCVToolsLayer::GetAppSoapServer()
{
    Tools* tools = gTools.load();
    return tools != nullptr ? tools->GetAppServer() : nullptr;
}

GssSoapServerBase* GCVToolsLayer::GetClientSoapServer()
{
    Tools* tools = gTools.load();
    return tools != nullptr ? tools->GetClientServer() : nullptr;
}

ManagerServices GCVToolsLayer::GetManagerServices()
{
    Tools* tools = gTools.load();
    return tools != nullptr ? tools->GetManagerServices() : ManagerServices();
}

SynchronizeServices GCVToolsLayer::GetSynchronizeServices()
{
    Tools* tools = gTools.load();
    return tools != nullptr ? tools->GetSynchronizeServices() : SynchronizeServices();
}

void GCVToolsLayer::SetAppSoapServer(std::unique_ptr<GssSoapServerBase> server)
{
    Tools* tools = gTools.load();
    if (tools == nullptr)
    {
        DeleteSoapServer(std::move(server));
        throw GSimpleException(GMessageID::kGeneralException);
    }
    tools->SetAppServer(std::move(server));
}

void GCVToolsLayer::SetClientSoapServer(std::unique_ptr<GssSoapServerBase> server)
{
    Tools* tools = gTools.load();
    if (tools == nullptr)
    {
        DeleteSoapServer(std::move(server));
        throw GSimpleException(GMessageID::kGeneralException);
    }
    tools->SetClientServer(std::move(server));
}

void GCVToolsLayer::StartServerDetector(int port)
{
    Running().StartServerDetector(port);
}

void GCVToolsLayer::PostActiveObject(std::unique_ptr<GCVCActiveObject> object)
{
    Tools* tools = gTools.load();
    if (tools == nullptr)
    {
        // Nothing could ever run it.
        GDump::gDump << " GCVToolsLayer - active object posted without a tools layer, deleted" << std::endl;
        return;
    }
    tools->GetExecutor().Post(std::move(object));
}

int64_t GCVToolsLayer::GetInstanceCount()
{
    return gInstanceCount.load();
}

GThreadPool<GCVCActiveObject*>* GCVToolsLayer::GetExecutor()
{
    Tools* tools = gTools.load();
    return tools != nullptr ? &tools->GetExecutor() : nullptr;
}

void GCVToolsLayer::SetStopBound(std::chrono::milliseconds bound)
{
    gStopBoundMilliseconds.store(bound.count());
}

std::chrono::milliseconds GCVToolsLayer::GetStopBound()
{
    return std::chrono::milliseconds(gStopBoundMilliseconds.load());
}
