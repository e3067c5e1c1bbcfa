// Interface description of the management service, turned into code by
// soapcpp2 at build time. The generated service is QCManagerGenerated; the
// hand-written QCManagerProxy and QCManagerService derive from it. It is
// soapcpp2's language, not C++, so the formatter keeps out.
// clang-format off

//gsoap GCVAS service name:      QCManagerGenerated
//gsoap GCVAS service style:     rpc
//gsoap GCVAS service encoding:  encoded
//gsoap GCVAS service namespace: http://www.velmora.com/QCManager
//gsoap GCVAS schema namespace:  http://www.velmora.com/QCManager

#import "stlvector.h"

typedef int NoReturnValue;

class Version
{
public:
    int mMajor 0:1 = -1;
    int mMinor 0:1 = -1;
};

class HostInfo
{
public:
    LONG64 mPort 0:1;
    std::string mHostname;
    std::string mIP;
};

class User
{
public:
    std::string mLogonName;
    std::string mDisplayName;
};

class GroupInfo
{
public:
    std::string mGroupId;
    std::string mGroupName;
    int mIncludeOption 0:1;
    std::vector<User> mIncludeUsers;
    std::vector<std::string> mIncludeGroups;
    std::vector<User> mExcludeUsers;
    std::vector<std::string> mExcludeGroups;
    std::vector<std::string> mDatabasePaths;
    std::vector<std::string> mRestrictedPresetTypes;
};

class ReturnValue
{
public:
    std::string mError;
};

class BoolRV : public ReturnValue
{
public:
    bool mBool 0:1;
};

class StringRV : public ReturnValue
{
public:
    std::string mString;
};

class StringListRV : public ReturnValue
{
public:
    std::vector<std::string> mStringList;
};

class GroupInfoRV : public ReturnValue
{
public:
    GroupInfo mGroupInfo;
};

class LngStringRV : public ReturnValue
{
public:
    std::string mLngString;
};

class DateTime
{
public:
    std::string mDateTime;
};

class ConnectionInfo
{
public:
    std::string mUserName;
    std::string mIPAddress;
    DateTime mConnected;
    bool mHasDisconnected;
    DateTime mDisconnected;
    std::string mAdditionalClientInfo;
};

class ConnectionInfoListRV : public ReturnValue
{
public:
    std::vector<ConnectionInfo> mList;
};

class Preferences : public ReturnValue
{
public:
    bool mWatchDatabases;
    int mWatchDatabasesInterval;
    bool mCleanConnections;
    int mCleanConnectionInterval;
};

class UserListRV : public ReturnValue
{
public:
    std::vector<User> mUsers;
};

class UserRV : public ReturnValue
{
public:
    User mUser;
};

int GCVAS__GetUserNames(UserListRV& outUserList);
int GCVAS__AddUser(std::string inUserName, UserRV& outUser);
int GCVAS__RemoveUser(User inUser, StringListRV& outGroupIds);
int GCVAS__GetGroupIds(StringListRV& outGroupIds);
int GCVAS__GetGroupName(std::string inGroupId, StringRV& outGroupName);
int GCVAS__GetGroupInfo(std::string inGroupId, GroupInfoRV& outGroupInfo);
int GCVAS__UpdateGroupInfo(GroupInfo inGroupInfo, ReturnValue& outReturnValue);
int GCVAS__AddGroup(GroupInfo inGroupInfo, StringRV& outGroupId);
int GCVAS__DuplicateGroup(std::string inGroupId, StringRV& outGroupId);
int GCVAS__RemoveGroup(std::string inGroupId, StringListRV& outGroupIds);
int GCVAS__CheckPath(std::string inPath, LngStringRV& outMessage);
int GCVAS__GetRecentSynchronize(ConnectionInfoListRV& outConnections);
int GCVAS__GetSupportInfo(StringRV& outSupportInfo);
int GCVAS__GetVersion(Version& outVersion);
int GCVAS__GetSyncServerHostInfo(HostInfo& outHostInfo);
int GCVAS__GetPreferences(Preferences& outPreferences);
int GCVAS__SetPreferences(Preferences inPreferences, NoReturnValue& outReturnVal);
