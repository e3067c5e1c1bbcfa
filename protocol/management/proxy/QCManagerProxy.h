#pragma once

// Client side of the management service. Derives from the generated proxy
// and keeps the service's own wire form where the generator's differs:
// answers 1-16 stand bare in the body under their class name (read whatever
// the element is called), the SetPreferences request types its record, every
// request carries an empty SOAPAction, and an endpoint without a scheme is
// taken as HTTP.

#include "GCVAServiceSoapQCManagerGeneratedProxy.h"

#include <string>

namespace GCVAServiceSoap
{

class QCManagerProxy : public QCManagerGeneratedProxy
{
public:
    QCManagerProxy();
    explicit QCManagerProxy(soap_mode ioMode);
    QCManagerProxy(soap_mode inMode, soap_mode outMode);
    // Copies the context (modes, namespace table, settings); the endpoint
    // starts empty.
    explicit QCManagerProxy(const struct soap& context);

    // The calls go to soap_endpoint; each returns 0 or the runtime's error.
    int GetUserNames(UserListRV& result) override;
    int AddUser(const std::string& inUserName, UserRV& result) override;
    int RemoveUser(const User& inUser, StringListRV& result) override;
    int GetGroupIds(StringListRV& result) override;
    int GetGroupName(const std::string& inGroupId, StringRV& result) override;
    int GetGroupInfo(const std::string& inGroupId, GroupInfoRV& result) override;
    int UpdateGroupInfo(const GroupInfo& inGroupInfo, ReturnValue& result) override;
    int AddGroup(const GroupInfo& inGroupInfo, StringRV& result) override;
    int DuplicateGroup(const std::string& inGroupId, StringRV& result) override;
    int RemoveGroup(const std::string& inGroupId, StringListRV& result) override;
    int CheckPath(const std::string& inPath, LngStringRV& result) override;
    int GetRecentSynchronize(ConnectionInfoListRV& result) override;
    int GetSupportInfo(StringRV& result) override;
    int GetVersion(Version& result) override;
    int GetSyncServerHostInfo(HostInfo& result) override;
    int GetPreferences(Preferences& result) override;
    int SetPreferences(const Preferences& inPreferences, int& outReturnVal) override;

    // The endpoint a call connects to: "http://" before a non-empty endpoint
    // without a scheme, which the runtime would otherwise answer without an
    // HTTP head.
    static std::string MakeEndpointURL(const char* endpoint);

    // Readers of the bare answers.
    int recv_GetUserNames(UserListRV& result) override;
    int recv_AddUser(UserRV& result) override;
    int recv_RemoveUser(StringListRV& result) override;
    int recv_GetGroupIds(StringListRV& result) override;
    int recv_GetGroupName(StringRV& result) override;
    int recv_GetGroupInfo(GroupInfoRV& result) override;
    int recv_UpdateGroupInfo(ReturnValue& result) override;
    int recv_AddGroup(StringRV& result) override;
    int recv_DuplicateGroup(StringRV& result) override;
    int recv_RemoveGroup(StringListRV& result) override;
    int recv_CheckPath(LngStringRV& result) override;
    int recv_GetRecentSynchronize(ConnectionInfoListRV& result) override;
    int recv_GetSupportInfo(StringRV& result) override;
    int recv_GetVersion(Version& result) override;
    int recv_GetSyncServerHostInfo(HostInfo& result) override;
    int recv_GetPreferences(Preferences& result) override;
    // Writes "inPreferences" with its xsi:type.
    int send_SetPreferences(const char* endpointURL, const char* action,
                            const Preferences& inPreferences) override;

    // The generated forms with an explicit endpoint and action stay usable.
    using QCManagerGeneratedProxy::AddGroup;
    using QCManagerGeneratedProxy::AddUser;
    using QCManagerGeneratedProxy::CheckPath;
    using QCManagerGeneratedProxy::DuplicateGroup;
    using QCManagerGeneratedProxy::GetGroupIds;
    using QCManagerGeneratedProxy::GetGroupInfo;
    using QCManagerGeneratedProxy::GetGroupName;
    using QCManagerGeneratedProxy::GetPreferences;
    using QCManagerGeneratedProxy::GetRecentSynchronize;
    using QCManagerGeneratedProxy::GetSupportInfo;
    using QCManagerGeneratedProxy::GetSyncServerHostInfo;
    using QCManagerGeneratedProxy::GetUserNames;
    using QCManagerGeneratedProxy::GetVersion;
    using QCManagerGeneratedProxy::RemoveGroup;
    using QCManagerGeneratedProxy::RemoveUser;
    using QCManagerGeneratedProxy::SetPreferences;
    using QCManagerGeneratedProxy::UpdateGroupInfo;

private:
    void SetLimits();
    // The endpoint of the call under way, kept for as long as the runtime
    // may look at it.
    const char* PrepareEndpoint();

    std::string mEndpointURL;
};

} // namespace GCVAServiceSoap
