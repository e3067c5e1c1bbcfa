#pragma once

// A stand-in management server on 127.0.0.1: the binding's own generated
// skeleton with scripted answers, faults, a hold on CheckPath and a log of
// the calls. It serves one connection after another on a thread of its own.

#include "server/protocol/management/QCManagerService.h"

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

class StandInManager
{
public:
    // The operations' answers; change them only while no call is under way.
    struct Script
    {
        GCVAServiceSoap::Version mVersion;
        GCVAServiceSoap::UserListRV mUsers;
        // AddUser answers by name; other names get a user of that name.
        std::map<std::string, GCVAServiceSoap::UserRV> mAddUser;
        GCVAServiceSoap::StringListRV mRemoveUser;
        GCVAServiceSoap::StringListRV mGroupIds;
        std::map<std::string, GCVAServiceSoap::StringRV> mGroupNames;
        std::map<std::string, GCVAServiceSoap::GroupInfoRV> mGroups;
        std::map<std::string, GCVAServiceSoap::LngStringRV> mPaths;
        GCVAServiceSoap::StringRV mNewGroupId;
        std::map<std::string, GCVAServiceSoap::StringListRV> mRemoveGroup;
        GCVAServiceSoap::StringRV mSupportInfo;
        GCVAServiceSoap::ConnectionInfoListRV mRecent;
        GCVAServiceSoap::HostInfo mHostInfo;
        // Flags false and intervals 0 unless set.
        GCVAServiceSoap::Preferences mPreferences;
        // Operations answered with the fault "boom", detail "why".
        std::set<std::string> mFaults;
    };

    StandInManager();
    ~StandInManager();
    StandInManager(const StandInManager&) = delete;
    StandInManager& operator=(const StandInManager&) = delete;

    int GetPort() const { return mPort; }
    Script& GetScript() { return mScript; }

    // "Operation(argument)" per call, in order.
    std::vector<std::string> GetCalls();
    void ClearCalls();
    // The group record of the last AddGroup or UpdateGroupInfo.
    GCVAServiceSoap::GroupInfo GetLastGroup();
    // Waits (bounded) until that many calls were made.
    bool WaitForCalls(size_t count);

    // While held, CheckPath waits before it answers.
    void HoldCheckPath();
    void ReleaseCheckPath();
    // Waits (bounded) until a CheckPath is held.
    bool WaitForHeldCheck();

private:
    class Service;
    void Serve();
    int Record(const std::string& call, const std::string& operation);
    void WaitWhileHeld();
    void KeepGroup(const GCVAServiceSoap::GroupInfo& group);

    Script mScript;
    std::mutex mMutex;
    std::condition_variable mChanged;
    std::vector<std::string> mCalls;
    GCVAServiceSoap::GroupInfo mLastGroup;
    bool mHold = false;
    int mHeld = 0;
    std::atomic<bool> mStop{false};
    int mPort = 0;
    Service* mService = nullptr;
    std::thread mThread;
};

// The application record of the running test program: version 26, 1100.
void InstallAdminApplicationInfo();
