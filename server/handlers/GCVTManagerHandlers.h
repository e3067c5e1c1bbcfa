#pragma once

// The management service's operations: each logs its call, turns the request
// into foundation values, asks the settings manager (or another server
// object of its services) and fills the answer. Nothing leaves an operation:
// an answer with an error field carries the failure there, the others become
// a server fault. The handlers keep no state but their services, so a copy
// per connection costs nothing.

#include "server/handlers/HandlerServices.h"
#include "server/protocol/management/QCManagerService.h"

class GCVTSettingsManager;

class GCVTManagerHandlers : public GCVAServiceSoap::QCManagerService
{
public:
    explicit GCVTManagerHandlers(ManagerServices services);
    GCVTManagerHandlers(const GCVTManagerHandlers& other) = default;

    GCVAServiceSoap::QCManagerGeneratedService* copy() override;

    int GetUserNames(GCVAServiceSoap::UserListRV& outUserList) override;
    int AddUser(const std::string& inUserName, GCVAServiceSoap::UserRV& outUser) override;
    int RemoveUser(const GCVAServiceSoap::User& inUser, GCVAServiceSoap::StringListRV& outGroupIds) override;
    int GetGroupIds(GCVAServiceSoap::StringListRV& outGroupIds) override;
    int GetGroupName(const std::string& inGroupId, GCVAServiceSoap::StringRV& outGroupName) override;
    int GetGroupInfo(const std::string& inGroupId, GCVAServiceSoap::GroupInfoRV& outGroupInfo) override;
    int UpdateGroupInfo(const GCVAServiceSoap::GroupInfo& inGroupInfo,
                        GCVAServiceSoap::ReturnValue& outReturnValue) override;
    int AddGroup(const GCVAServiceSoap::GroupInfo& inGroupInfo,
                 GCVAServiceSoap::StringRV& outGroupId) override;
    int DuplicateGroup(const std::string& inGroupId, GCVAServiceSoap::StringRV& outGroupId) override;
    int RemoveGroup(const std::string& inGroupId, GCVAServiceSoap::StringListRV& outGroupIds) override;
    int CheckPath(const std::string& inPath, GCVAServiceSoap::LngStringRV& outMessage) override;
    int GetRecentSynchronize(GCVAServiceSoap::ConnectionInfoListRV& outConnections) override;
    int GetSupportInfo(GCVAServiceSoap::StringRV& outSupportInfo) override;
    int GetVersion(GCVAServiceSoap::Version& outVersion) override;
    int GetSyncServerHostInfo(GCVAServiceSoap::HostInfo& outHostInfo) override;
    int GetPreferences(GCVAServiceSoap::Preferences& outPreferences) override;
    int SetPreferences(const GCVAServiceSoap::Preferences& inPreferences, int& outReturnVal) override;

private:
    // For the answers without an error field: runs the body; whatever it
    // throws is logged and answered as a server fault.
    template <class Body> int Faulted(const char* operation, Body body);
    // Throws GException while the settings are not loaded.
    GCVTSettingsManager& Settings() const;

    ManagerServices mServices;
};
