#pragma once

// The management SOAP server: reachable on 127.0.0.1 only, and serving only
// administrators of this machine (root, the server's own user and members
// of the administrators' group); everybody else is answered "Access denied."
// without any operation running. Who the caller is comes from the owner of
// the peer's socket, taken when the connection is accepted; a peer whose
// socket is no longer open and connected by then is denied.

#include "server/soap/GssSoapServer.h"
#include "server/handlers/GCVTManagerHandlers.h"

#include <functional>
#include <mutex>
#include <string>

class GCVTAppSoapServer : public GssSoapServer<GCVTManagerHandlers>
{
public:
    static constexpr char kHost[] = "127.0.0.1";
    static constexpr char kDefaultPorts[] = "41500-41505";
    static constexpr char kDefaultAdminGroup[] = "sudo";
    static constexpr char kAccessDenied[] = "Access denied.";

    // The operations' services, asked for at each request; without a
    // source the operations find none.
    using ServicesSource = std::function<ManagerServices()>;

    explicit GCVTAppSoapServer(const GRangeList& ports, ServicesSource services = nullptr);
    ~GCVTAppSoapServer() override;

    // The group whose members may manage the server.
    void SetAdminGroup(const std::string& group);
    std::string GetAdminGroup();

    bool ChecksCallers() const override { return true; }

protected:
    bool AdmitCaller(const GssPeerOwner& owner, const char*& outDenial) override;

private:
    std::mutex mGroupLock;
    std::string mAdminGroup = kDefaultAdminGroup;
};
