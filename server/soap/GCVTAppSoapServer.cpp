#include "server/soap/GCVTAppSoapServer.h"

#include "server/app/GCVToolsLayer.h"
#include "server/soap/SoapServerAccess.h"

#include "foundation/system/GDumpStream.h"
#include "server/net/PeerCredentials.h"

GCVTAppSoapServer::GCVTAppSoapServer(const GRangeList& ports)
    : GssSoapServer<GCVTManagerHandlers>("QCManager", "", GString(kHost), ports)
{
}

GCVTAppSoapServer::~GCVTAppSoapServer()
{
    // The checks below use members of this class.
    StopAndWait();
}

void GCVTAppSoapServer::SetAdminGroup(const std::string& group)
{
    std::lock_guard<std::mutex> lock(mGroupLock);
    mAdminGroup = group;
}

std::string GCVTAppSoapServer::GetAdminGroup()
{
    std::lock_guard<std::mutex> lock(mGroupLock);
    return mAdminGroup;
}

bool GCVTAppSoapServer::AdmitCaller(const GssPeerOwner& owner, const char*& outDenial)
{
    if (owner.mKnown && PeerCredentials::IsAdministrator(owner.mUid, GetAdminGroup()))
        return true;
    if (owner.mKnown)
        GDump::gDump << "QCManagerService: access denied to user ID " << owner.mUid << std::endl;
    else
        GDump::gDump << "QCManagerService: access denied to an unknown user" << std::endl;
    outDenial = kAccessDenied;
    return false;
}

int GetSoapServerPort(const GCVTAppSoapServer* server)
{
    return server != nullptr ? server->GetPort() : -1;
}

void DeleteSoapServer(GCVTAppSoapServer* server)
{
    if (server != nullptr)
    {
        // The same bound as the teardown's wait for active objects.
        server->SetStopBound(GCVToolsLayer::GetStopBound());
        server->StopOrEndProcess();
    }
    delete server;
}

int StartAppSoapServer(const GRangeList& ports, const std::string& adminGroup, std::function<void()> notifier)
{
    auto* server = new GCVTAppSoapServer(ports);
    if (!adminGroup.empty())
        server->SetAdminGroup(adminGroup);
    server->SetFailureNotifier(std::move(notifier));
    GCVToolsLayer::SetAppSoapServer(server);
    GCVToolsLayer::GetAppSoapServer()->Start();
    return GCVToolsLayer::GetAppSoapServer()->GetPort();
}

void RaiseStoredFailure(GCVTAppSoapServer* server)
{
    if (server != nullptr)
        server->RaiseStoredFailure();
}
