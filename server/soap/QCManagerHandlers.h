/*
 * Gives the generated management service a concrete class whose operations share one private
 * helper. The class adds no data members, which is why copy can return a default-constructed
 * object; a field added here would have to be carried over there.
 */
#pragma once

// The management service's operations as the server answers them. Until
// their bodies are written, each answers with a receiver fault.

#include "server/protocol/management/QCManagerService.h"

class QCManagerHandlers : public GCVAServiceSoap::QCManagerService
{
public:
    QCManagerHandlers() = default;

    // Ownership of the returned object passes to the caller.
    QCManagerService* copy() override;

    // The int returned by each operation is the gSOAP status, where 0 (SOAP_OK) means the output
    // may be sent; results travel through the reference parameter. The override keyword makes the
    // build fail when a regenerated service changes a signature.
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
    // outReturnVal is the service's own result and is separate from the returned gSOAP status.
    int SetPreferences(const GCVAServiceSoap::Preferences& inPreferences, int& outReturnVal) override;

    // Declared without a bound, so sizeof cannot be applied to it outside the source that defines
    // it.
    static const char kNotImplemented[];

private:
    // Expects the bare operation name; the service prefix is added in the log line.
    int NotImplemented(const char* operation);
};
