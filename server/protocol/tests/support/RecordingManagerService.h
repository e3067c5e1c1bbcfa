/*
 * Lets tests run the management service without real handlers. An operation stores its argument,
 * if it has one, and then goes through Answer of RecordedCalls, which logs the name, throws if
 * mThrow is set, and otherwise copies the canned value out and returns mStatus. Canned values and
 * failure switches therefore have to be set before a request is served, and the recorded calls and
 * arguments are read afterwards.
 */
#pragma once

// A stand-in for the server's handlers: every operation records its name and
// arguments and fills its answer from the canned values below.

#include "server/protocol/management/QCManagerService.h"

#include "server/protocol/tests/support/RecordedCalls.h"

#include <string>
#include <vector>

// One object is both the service and its log, so whoever serves it can inspect mCalls on the same
// object afterwards.
class RecordingManagerService : public GCVAServiceSoap::QCManagerService, public RecordedCalls
{
public:
    RecordingManagerService() = default;
    RecordingManagerService(const RecordingManagerService&) = default;

    // The caller owns the returned object. It starts with the calls and canned values held so far
    // but logs into its own mCalls, so later calls on the copy do not show up here.
    GCVAServiceSoap::QCManagerGeneratedService* copy() override { return new RecordingManagerService(*this); }

    // What the operations saw.
    std::string mTextArgument;
    // Argument fields hold the latest value only and are not reset by operations that lack such an
    // argument, so read them together with mCalls.
    GCVAServiceSoap::User mUserArgument;
    // Written by both UpdateGroupInfo and AddGroup; mCalls tells which one ran.
    GCVAServiceSoap::GroupInfo mGroupArgument;
    GCVAServiceSoap::Preferences mPreferencesArgument;

    // What they answer.
    GCVAServiceSoap::UserListRV mUserList;
    GCVAServiceSoap::UserRV mUser;
    // Shared by RemoveUser, GetGroupIds and RemoveGroup, so changing it alters all three answers.
    GCVAServiceSoap::StringListRV mStringList;
    // Shared by GetGroupName, AddGroup, DuplicateGroup and GetSupportInfo.
    GCVAServiceSoap::StringRV mString;
    GCVAServiceSoap::GroupInfoRV mGroupInfo;
    GCVAServiceSoap::ReturnValue mReturnValue;
    GCVAServiceSoap::LngStringRV mLngString;
    GCVAServiceSoap::ConnectionInfoListRV mConnections;
    GCVAServiceSoap::Version mVersion;
    GCVAServiceSoap::HostInfo mHostInfo;
    GCVAServiceSoap::Preferences mPreferences;
    // The answer SetPreferences puts in its output, independent of mStatus, which is what the
    // method returns.
    int mReturnVal = 0;

    int GetUserNames(GCVAServiceSoap::UserListRV& out) override
    {
        // With a non-zero mStatus the output is still filled; only a throw leaves it untouched.
        return Answer("GetUserNames", mUserList, out);
    }
    int AddUser(const std::string& name, GCVAServiceSoap::UserRV& out) override
    {
        // Stored before Answer, because Answer may throw; the argument is then still on record for
        // a failing call.
        mTextArgument = name;
        return Answer("AddUser", mUser, out);
    }
    int RemoveUser(const GCVAServiceSoap::User& user, GCVAServiceSoap::StringListRV& out) override
    {
        mUserArgument = user;
        return Answer("RemoveUser", mStringList, out);
    }
    int GetGroupIds(GCVAServiceSoap::StringListRV& out) override
    {
        return Answer("GetGroupIds", mStringList, out);
    }
    int GetGroupName(const std::string& id, GCVAServiceSoap::StringRV& out) override
    {
        mTextArgument = id;
        return Answer("GetGroupName", mString, out);
    }
    int GetGroupInfo(const std::string& id, GCVAServiceSoap::GroupInfoRV& out) override
    {
        mTextArgument = id;
        return Answer("GetGroupInfo", mGroupInfo, out);
    }
    int UpdateGroupInfo(const GCVAServiceSoap::GroupInfo& group, GCVAServiceSoap::ReturnValue& out) override
    {
        mGroupArgument = group;
        return Answer("UpdateGroupInfo", mReturnValue, out);
    }
    int AddGroup(const GCVAServiceSoap::GroupInfo& group, GCVAServiceSoap::StringRV& out) override
    {
        mGroupArgument = group;
        return Answer("AddGroup", mString, out);
    }
    int DuplicateGroup(const std::string& id, GCVAServiceSoap::StringRV& out) override
    {
        mTextArgument = id;
        return Answer("DuplicateGroup", mString, out);
    }
    int RemoveGroup(const std::string& id, GCVAServiceSoap::StringListRV& out) override
    {
        mTextArgument = id;
        return Answer("RemoveGroup", mStringList, out);
    }
    int CheckPath(const std::string& path, GCVAServiceSoap::LngStringRV& out) override
    {
        mTextArgument = path;
        return Answer("CheckPath", mLngString, out);
    }
    int GetRecentSynchronize(GCVAServiceSoap::ConnectionInfoListRV& out) override
    {
        return Answer("GetRecentSynchronize", mConnections, out);
    }
    int GetSupportInfo(GCVAServiceSoap::StringRV& out) override
    {
        return Answer("GetSupportInfo", mString, out);
    }
    int GetVersion(GCVAServiceSoap::Version& out) override { return Answer("GetVersion", mVersion, out); }
    int GetSyncServerHostInfo(GCVAServiceSoap::HostInfo& out) override
    {
        return Answer("GetSyncServerHostInfo", mHostInfo, out);
    }
    int GetPreferences(GCVAServiceSoap::Preferences& out) override
    {
        return Answer("GetPreferences", mPreferences, out);
    }
    int SetPreferences(const GCVAServiceSoap::Preferences& preferences, int& out) override
    {
        mPreferencesArgument = preferences;
        return Answer("SetPreferences", mReturnVal, out);
    }
};
