/*
 * Serves the management operations and decides for each caller whether they may run. The
 * constructor hands the base class a factory that makes handlers from the current services;
 * AdmitCaller is the gate. It reads the group that SetAdminGroup stores, both under mGroupLock, so
 * the group can change while callers are being checked.
 */
#include "server/soap/GCVTAppSoapServer.h"

#include "server/soap/SoapServerFactory.h"

#include "foundation/system/GDumpStream.h"
#include "server/net/platform/PLinuxPeerCredentials.h"

#include <utility>

GCVTAppSoapServer::GCVTAppSoapServer(const GRangeList& ports, ServicesSource services)
    : GssSoapServer<GCVTManagerHandlers>(
          "QCManager", "", GString(kHost), ports,
          [services = std::move(services)]
          { return std::make_unique<GCVTManagerHandlers>(services ? services() : ManagerServices()); })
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
    // An unknown owner is refused before mUid is used.
    if (owner.mKnown && PLinuxPeerCredentials::IsAdministrator(owner.mUid, GetAdminGroup()))
        return true;
    if (owner.mKnown)
        GDump::gDump << "QCManagerService: access denied to user ID " << owner.mUid << std::endl;
    else
        GDump::gDump << "QCManagerService: access denied to an unknown user" << std::endl;
    // Points to a static text, so it stays valid after the call.
    outDenial = kAccessDenied;
    return false;
}

std::unique_ptr<GssSoapServerBase> MakeAppSoapServer(const GRangeList& ports, const std::string& adminGroup,
                                                     std::function<ManagerServices()> services)
{
    auto server = std::make_unique<GCVTAppSoapServer>(ports, std::move(services));
    // An empty name keeps kDefaultAdminGroup.
    if (!adminGroup.empty())
        server->SetAdminGroup(adminGroup);
    return server;
}
