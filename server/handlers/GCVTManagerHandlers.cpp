/*
 * Answers the management requests by running each operation's body inside one of two wrappers.
 * Mapped turns an exception into the answer's error field and still returns SOAP_OK; Faulted logs
 * it and returns a SOAP fault, for answers without such a field. Results are typically gathered in
 * local foundation values and converted into the answer after the service call has returned, so a
 * failed call leaves the payload alone. The settings manager is reached through Settings(), which
 * throws when there is none, so that case takes the same error path as any other failure.
 */
#include "server/handlers/GCVTManagerHandlers.h"

#include "foundation/errors/GCustomException.h"
#include "foundation/errors/GMessageID.h"
#include "foundation/system/GDumpStream.h"
#include "foundation/system/GflApplicationInfo.h"
#include "foundation/system/GflSupportInfo.h"
#include "protocol/management/conversions/ManagementConversions.h"
#include "server/clients/ConnectionInfoConversions.h"
#include "server/clients/GCVTConnectionTracker.h"
#include "server/net/PeerLogText.h"
#include "foundation/platform/linux/PLinuxPlatform.h"
#include "server/handlers/MapManagementError.h"
#include "server/handlers/SyncServerEndpoint.h"
#include "server/settings/GCVTGroupInfo.h"
#include "server/settings/GCVTPreferences.h"
#include "server/settings/GCVTSettingsManager.h"
#include "server/settings/GroupConversions.h"

#include <mutex>
#include <ostream>
#include <sstream>
#include <utility>

using namespace GCVAServiceSoap;
using GDump::gDump;

namespace
{

// The entry line. The log stream locks per insertion, so a line written in
// pieces holds the stream's lock for the whole line, or another thread's line
// lands inside it.
using LogLineLock = std::lock_guard<std::recursive_mutex>;

void LogCall(const char* operation)
{
    // The mutex is recursive because every insertion below locks it again on this same thread; a
    // plain mutex would deadlock here.
    LogLineLock line(gDump.GetMutex());
    gDump << GDump::TimeStamp << "QCManagerService::" << operation << std::endl;
}

template <class Argument> void LogCall(const char* operation, const Argument& argument)
{
    LogLineLock line(gDump.GetMutex());
    gDump << GDump::TimeStamp << "QCManagerService::" << operation << "( ";
    // The argument is first rendered by its own stream operator, which lets a std::string and a
    // GCVASUser share this template. Its text then reaches the log through PeerLogText, never
    // directly.
    std::ostringstream text;
    text << argument;
    gDump << PeerLogText(text.str());
    gDump << " )" << std::endl;
}

// Runs the body; whatever it throws goes into the answer's error field.
template <class Answer, class Body> int Mapped(Answer& answer, Body body)
{
    // The body's log call and conversions run inside the try as well, so a request that cannot be
    // converted is reported like a failed service call. MapManagementError is given no exception,
    // so it must be called within the catch block, while the exception is still the current one.
    try
    {
        body();
    }
    catch (...)
    {
        // The failure is the answer: its error fields tell the client.
        MapManagementError(answer);
    }
    // SOAP_OK is returned after a failure too: a fault would be sent in place of the answer whose
    // error field has just been filled.
    return SOAP_OK;
}

// GetPreferences and SetPreferences both start from these values, so a field that is not filled
// later still has a defined one: both switches on, with intervals of 5 and 12.
GCVTPreferences DefaultPreferences()
{
    // The stored values overwrite these; they stand where nothing is stored.
    GCVTPreferences preferences;
    preferences.mWatchDatabases = true;
    preferences.mWatchDatabasesInterval = 5;
    preferences.mCleanConnections = true;
    preferences.mCleanConnectionsInterval = 12;
    return preferences;
}

} // namespace

// The tracker is held as a plain pointer, so it must outlive this object and the copies made by
// copy().
GCVTManagerHandlers::GCVTManagerHandlers(ManagerServices services) : mServices(std::move(services)) {}

GCVTSettingsManager& GCVTManagerHandlers::Settings() const
{
    // Checked at each use and not in the constructor, so handlers can exist while there are no
    // settings. Operations that do not come through here, such as GetVersion and CheckPath, still
    // work then.
    if (mServices.mSettings == nullptr)
        throw GCustomException(GMessageID::kGeneralException, "The server settings are not loaded.");
    return *mServices.mSettings;
}

QCManagerGeneratedService* GCVTManagerHandlers::copy()
{
    // The caller owns the new object. The defaulted copy constructor copies mServices, so the copy
    // works with the same tracker.
    return new GCVTManagerHandlers(*this);
}

// A member, unlike Mapped, because soap_receiver_fault needs this object as its SOAP context.
template <class Body> int GCVTManagerHandlers::Faulted(const char* operation, Body body)
{
    try
    {
        body();
        return SOAP_OK;
    }
    catch (...)
    {
        // Taken before the log is touched: the description is needed for the fault as well, and a
        // failing log write would raise a second exception.
        const std::string text = DescribeCurrentException();
        try
        {
            LogLineLock line(gDump.GetMutex());
            gDump << GDump::TimeStamp << "QCManagerService::" << operation << " failed: " << PeerLogText(text)
                  << std::endl;
        }
        catch (...)
        {
            // The fault still goes out when the log cannot be written.
        }
        // The fault carries the description itself, while the log line got its PeerLogText form.
        // The null argument means that no further detail is attached.
        return soap_receiver_fault(this, text.c_str(), nullptr);
    }
}

int GCVTManagerHandlers::GetUserNames(UserListRV& outUserList)
{
    return Mapped(outUserList,
                  [&]
                  {
                      LogCall("GetUserNames");
                      GTable<GCVASUser> users;
                      // Settings() throws before anything is fetched when there is no settings
                      // manager, so the answer's user list is then left as it was.
                      Settings().GetUsers(users);
                      ConvertUserListToSoap(users, outUserList.mUsers);
                  });
}

int GCVTManagerHandlers::AddUser(const std::string& inUserName, UserRV& outUser)
{
    return Mapped(outUser,
                  [&]
                  {
                      LogCall("AddUser", inUserName);
                      // The settings manager fills this record, and it is what the client gets
                      // back, rather than an echo of the name it sent.
                      GCVASUser user;
                      Settings().AddUser(StringFromSoap(inUserName), user);
                      ConvertUserToSoap(user, outUser.mUser);
                  });
}

int GCVTManagerHandlers::RemoveUser(const User& inUser, StringListRV& outGroupIds)
{
    return Mapped(outGroupIds,
                  [&]
                  {
                      GCVASUser user;
                      // Converted before the log call, because the entry line prints the GCVASUser
                      // form. A request that fails to convert therefore leaves no entry line here,
                      // unlike in AddUser.
                      ConvertUserFromSoap(inUser, user);
                      LogCall("RemoveUser", user);
                      // Receives the ids that the settings manager reports for this removal; they
                      // become the answer's list.
                      GTable<GString> changed;
                      Settings().RemoveUser(user, changed);
                      ConvertStringListToSoap(changed, outGroupIds.mStringList);
                  });
}

int GCVTManagerHandlers::GetGroupIds(StringListRV& outGroupIds)
{
    return Mapped(outGroupIds,
                  [&]
                  {
                      LogCall("GetGroupIds");
                      GTable<GString> ids;
                      Settings().GetGroupIds(ids);
                      ConvertStringListToSoap(ids, outGroupIds.mStringList);
                  });
}

int GCVTManagerHandlers::GetGroupName(const std::string& inGroupId, StringRV& outGroupName)
{
    return Mapped(outGroupName,
                  [&]
                  {
                      // The id is logged as it was received, before StringFromSoap, so a call
                      // whose id cannot be converted is still seen in the log.
                      LogCall("GetGroupName", inGroupId);
                      GString name;
                      Settings().GetGroupName(StringFromSoap(inGroupId), name);
                      ConvertStringToSoap(name, outGroupName.mString);
                  });
}

int GCVTManagerHandlers::GetGroupInfo(const std::string& inGroupId, GroupInfoRV& outGroupInfo)
{
    return Mapped(outGroupInfo,
                  [&]
                  {
                      LogCall("GetGroupInfo", inGroupId);
                      // The braces matter: with round brackets, group(GString()) would declare a
                      // function instead of a variable.
                      GCVTGroupInfo group{GString()};
                      Settings().GetGroupInfo(StringFromSoap(inGroupId), group);
                      ConvertGroupInfoToSoap(group, outGroupInfo.mGroupInfo);
                  });
}

int GCVTManagerHandlers::UpdateGroupInfo(const GroupInfo& inGroupInfo, ReturnValue& outReturnValue)
{
    return Mapped(outReturnValue,
                  [&]
                  {
                      LogCall("UpdateGroupInfo", inGroupInfo.mGroupId);
                      GCVTGroupInfo group{GString()};
                      ConvertGroupInfoFromSoap(inGroupInfo, group);
                      // Nothing is written into the answer on success; only a failure touches it,
                      // through Mapped.
                      Settings().UpdateGroupInfo(group);
                  });
}

int GCVTManagerHandlers::AddGroup(const GroupInfo& inGroupInfo, StringRV& outGroupId)
{
    return Mapped(outGroupId,
                  [&]
                  {
                      LogCall("AddGroup", inGroupInfo.mGroupId);
                      GCVTGroupInfo group{GString()};
                      ConvertGroupInfoFromSoap(inGroupInfo, group);
                      // The id from the request is only logged and converted with the group. The
                      // one sent back is whatever AddGroup stores here, so a client has to go on
                      // with the returned id.
                      GString id;
                      Settings().AddGroup(group, id);
                      ConvertStringToSoap(id, outGroupId.mString);
                  });
}

int GCVTManagerHandlers::DuplicateGroup(const std::string& inGroupId, StringRV& outGroupId)
{
    return Mapped(outGroupId,
                  [&]
                  {
                      LogCall("DuplicateGroup", inGroupId);
                      // Receives the id that DuplicateGroup sets, as distinct from the request's
                      // id, which names the group to duplicate.
                      GString id;
                      Settings().DuplicateGroup(StringFromSoap(inGroupId), id);
                      ConvertStringToSoap(id, outGroupId.mString);
                  });
}

int GCVTManagerHandlers::RemoveGroup(const std::string& inGroupId, StringListRV& outGroupIds)
{
    return Mapped(outGroupIds,
                  [&]
                  {
                      LogCall("RemoveGroup", inGroupId);
                      // As in RemoveUser, the answer lists the ids that the settings manager puts
                      // here, not the id that was asked to be removed.
                      GTable<GString> changed;
                      Settings().RemoveGroup(StringFromSoap(inGroupId), changed);
                      ConvertStringListToSoap(changed, outGroupIds.mStringList);
                  });
}

int GCVTManagerHandlers::CheckPath(const std::string& inPath, LngStringRV& outMessage)
{
    return Mapped(outMessage,
                  [&]
                  {
                      LogCall("CheckPath", inPath);
                      GLngString message;
                      // A static call, so a path can be checked while no settings are loaded. What
                      // the check has to say travels in the message; the error field is filled
                      // only when something throws.
                      GCVTSettingsManager::CheckPath(PathFromSoap(inPath), message);
                      ConvertMessageToSoap(message, outMessage.mLngString);
                  });
}

int GCVTManagerHandlers::GetRecentSynchronize(ConnectionInfoListRV& outConnections)
{
    // The answer has an error field, so a failure goes there rather than
    // out of the operation.
    return Mapped(outConnections,
                  [&]
                  {
                      LogCall("GetRecentSynchronize");
                      GCVTConnectionTracker* tracker = mServices.mTracker;
                      // A missing tracker is an error and not an empty list, so the client can
                      // tell it from a server without recent connections.
                      if (tracker == nullptr)
                          throw GCustomException(GMessageID::kGeneralException,
                                                 "The connection tracker is not running.");
                      GTable<GCVTConnectionInfo> connections;
                      tracker->GetConnections(connections);
                      ConvertConnectionInfoListToSoap(connections, outConnections.mList);
                  });
}

int GCVTManagerHandlers::GetSupportInfo(StringRV& outSupportInfo)
{
    return Mapped(outSupportInfo,
                  [&]
                  {
                      LogCall("GetSupportInfo");
                      GflSupportInfo* provider = GflSupportInfo::GetInstance();
                      // Reported as an error, so that an absent provider is not taken for an empty
                      // report.
                      if (provider == nullptr)
                          throw GCustomException(GMessageID::kGeneralException,
                                                 "No support information is available.");
                      GString report;
                      provider->GetSupportInfo(report, false);
                      ConvertStringToSoap(report, outSupportInfo.mString);
                  });
}

int GCVTManagerHandlers::GetVersion(Version& outVersion)
{
    return Faulted("GetVersion",
                   [&]
                   {
                       LogCall("GetVersion");
                       const GflApplicationInfo* info = GflApplicationInfo::GetInstance();
                       // Tested before either number is written, so the version is never half
                       // filled because of a missing info object.
                       if (info == nullptr)
                           throw GCustomException(GMessageID::kGeneralException,
                                                  "The program's version is not known.");
                       outVersion.mMajor = info->GetMajorVersion();
                       outVersion.mMinor = info->GetMinorVersionHundredths();
                   });
}

int GCVTManagerHandlers::GetSyncServerHostInfo(HostInfo& outHostInfo)
{
    return Faulted("GetSyncServerHostInfo",
                   [&]
                   {
                       LogCall("GetSyncServerHostInfo");
                       SyncServerEndpoint endpoint;
                       // The endpoint's fields are used only when Get returns true; otherwise the
                       // client gets a fault instead of a port and address that mean nothing.
                       if (!SyncServerEndpoint::Get(mServices, endpoint))
                           throw GCustomException(GMessageID::kGeneralException,
                                                  "The synchronisation server is not running.");
                       GString hostname;
                       PLinuxPlatform::GetHostName(hostname);
                       outHostInfo.mPort = endpoint.mPort;
                       ConvertStringToSoap(hostname, outHostInfo.mHostname);
                       ConvertStringToSoap(endpoint.mAddress, outHostInfo.mIP);
                   });
}

int GCVTManagerHandlers::GetPreferences(Preferences& outPreferences)
{
    // A failure is told in the answer's error field, never as the defaults.
    return Mapped(outPreferences,
                  [&]
                  {
                      LogCall("GetPreferences");
                      // The defaults have to be in place before the settings manager is asked,
                      // since it writes into this same object.
                      GCVTPreferences preferences = DefaultPreferences();
                      Settings().GetPreferences(preferences);
                      ConvertPreferencesToSoap(preferences, outPreferences);
                  });
}

int GCVTManagerHandlers::SetPreferences(const Preferences& inPreferences, int&)
{
    // The answer has no error field: a failed save must not read as success,
    // so it becomes a fault.
    return Faulted("SetPreferences",
                   [&]
                   {
                       LogCall("SetPreferences");
                       // Starts from the defaults and not from the stored values, so a field that
                       // the conversion does not set is saved as its default. The unnamed int
                       // result is left untouched; the return code tells success from failure.
                       GCVTPreferences preferences = DefaultPreferences();
                       ConvertPreferencesFromSoap(inPreferences, preferences);
                       Settings().SetPreferences(preferences);
                   });
}
