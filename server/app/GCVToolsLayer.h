#pragma once

// Owner of the server's process-wide objects: the one place where they are
// made and started, handed what each uses of the others, and stopped in a
// fixed order. Instances only count: the first one starts everything, the
// last one stops everything. The application keeps one on its stack while it
// runs. The services never reach for the static accessors; those are for
// the application and the tests.
//
// Construction and destruction happen on the main thread; the accessors and
// PostActiveObject may be called from any thread while a layer exists.

#include "server/core/GThreadPool.h"
#include "server/handlers/HandlerServices.h"

#include <chrono>
#include <cstdint>
#include <memory>

class GCVCActiveObject;
class GCVTConnectionTracker;
class GCVTDatabaseWatcher;
class GCVTSettingsManager;
class GssSoapServerBase;
class GPathName;

class GCVToolsLayer
{
public:
    // Active objects running at the same time; later ones wait in order.
    static constexpr int kGreatestActiveObjects = 32;

    // The MD5-cache file, and whether the digests are written to it at the
    // stop, are for the common layer; the network library's folder is for
    // the network layer. A failed start undoes the steps that ran and leaves
    // the count at 0.
    GCVToolsLayer(const GPathName& md5CachePath, bool writeAtShutDown, const GPathName& networkLibraryFolder);
    GCVToolsLayer(const GCVToolsLayer&) = delete;
    GCVToolsLayer& operator=(const GCVToolsLayer&) = delete;
    virtual ~GCVToolsLayer();

    // The shared objects, null while not created or handed over.
    static GCVTSettingsManager* GetSettingsManager();
    static GCVTConnectionTracker* GetConnectionTracker();
    static GCVTDatabaseWatcher* GetDatabaseWatcher();
    // The management and the synchronisation server, behind their common
    // base: the two services' generated declarations cannot meet in one
    // source.
    static GssSoapServerBase* GetAppSoapServer();
    static GssSoapServerBase* GetClientSoapServer();

    // What the operations of the two services use, as it is now: the
    // servers ask at each request, since the settings manager may be
    // replaced. Empty while no layer exists.
    static ManagerServices GetManagerServices();
    static SynchronizeServices GetSynchronizeServices();

    // Hands a SOAP server over to the layer, which stops and deletes it at
    // the end (the synchronisation server first). A server handed over
    // before replaces nothing: the call throws, and the new one is deleted.
    static void SetAppSoapServer(std::unique_ptr<GssSoapServerBase> server);
    static void SetClientSoapServer(std::unique_ptr<GssSoapServerBase> server);
    // Starts answering server-detection datagrams on the UDP port with the
    // ports of the two servers; GException 2450 when the port is taken.
    static void StartServerDetector(int port);

    // Creates the settings manager on the configuration file (loading it, or
    // making a new database), replacing one already there. The application
    // calls it once, right after creating the layer. Load errors leave it,
    // and the manager held before stays.
    static void CreateSettingsManager(const GPathName& configPath);

    // Hands the object to the executor, which runs and deletes it.
    static void PostActiveObject(std::unique_ptr<GCVCActiveObject> object);

    static int64_t GetInstanceCount();
    // The executor, null while no layer exists.
    static GThreadPool<GCVCActiveObject*>* GetExecutor();

    // How long the last release waits for running active objects before it
    // ends the process without tearing down; 30 s.
    static void SetStopBound(std::chrono::milliseconds bound);
    static std::chrono::milliseconds GetStopBound();
};
