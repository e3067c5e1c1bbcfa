/*
 * Runs a SOAP server inside the test process and lets the test steer and watch it. The server
 * thread accepts a connection and gSOAP dispatches each request to a Service method, which picks
 * an answer from the owner's script and passes it through Answer, where the call is logged and may
 * become a fault. The test thread reads the log, the last group and the hold state under mMutex,
 * and mChanged wakes whichever side waits for a change. The script itself is read by the
 * operations without that lock.
 */
#include "StandInManager.h"

#include "protocol/testsupport/LoopbackHttp.h"

#include "foundation/core/GBuffer.h"
#include "foundation/system/GflApplicationInfo.h"

#include <chrono>

namespace
{
// Bounds each wait on mChanged, so a call that never comes makes the wait return false instead of
// hanging the test program.
constexpr std::chrono::seconds kBound{60};
}

class StandInManager::Service : public GCVAServiceSoap::QCManagerService
{
public:
    explicit Service(StandInManager& owner) : mOwner(owner) {}
    // A copy refers to the same owner, so its calls land in the same log and use the same script.
    Service(const Service& other) : GCVAServiceSoap::QCManagerService(other), mOwner(other.mOwner) {}
    GCVAServiceSoap::QCManagerGeneratedService* copy() override { return new Service(*this); }

    // Common end of the operations. The call is logged first, even when it is then answered with a
    // fault; a fault leaves out untouched, otherwise the canned answer is copied into it.
    template <class T> int Answer(const std::string& call, const char* operation, const T& canned, T& out)
    {
        if (const int fault = mOwner.Record(call, operation))
            return fault == 1 ? soap_senderfault("boom", "why") : SOAP_OK;
        out = canned;
        return SOAP_OK;
    }

    int GetUserNames(GCVAServiceSoap::UserListRV& out) override
    {
        return Answer("GetUserNames()", "GetUserNames", mOwner.mScript.mUsers, out);
    }
    int AddUser(const std::string& name, GCVAServiceSoap::UserRV& out) override
    {
        // Without a scripted entry, AddUser for "anna" answers a user whose logon and display
        // names are both "anna", and the log shows "AddUser(anna)".
        GCVAServiceSoap::UserRV answer;
        answer.mUser.mLogonName = name;
        answer.mUser.mDisplayName = name;
        if (auto found = mOwner.mScript.mAddUser.find(name); found != mOwner.mScript.mAddUser.end())
            answer = found->second;
        return Answer("AddUser(" + name + ")", "AddUser", answer, out);
    }
    int RemoveUser(const GCVAServiceSoap::User& user, GCVAServiceSoap::StringListRV& out) override
    {
        return Answer("RemoveUser(" + user.mLogonName + ")", "RemoveUser", mOwner.mScript.mRemoveUser, out);
    }
    int GetGroupIds(GCVAServiceSoap::StringListRV& out) override
    {
        return Answer("GetGroupIds()", "GetGroupIds", mOwner.mScript.mGroupIds, out);
    }
    int GetGroupName(const std::string& id, GCVAServiceSoap::StringRV& out) override
    {
        GCVAServiceSoap::StringRV answer;
        // An id that is not scripted still gives a successful SOAP call; the failure travels in
        // mError. This lets tests tell a server-side error from the fault that mFaults produces.
        answer.mError = "s 5206022 0";
        if (auto found = mOwner.mScript.mGroupNames.find(id); found != mOwner.mScript.mGroupNames.end())
            answer = found->second;
        return Answer("GetGroupName(" + id + ")", "GetGroupName", answer, out);
    }
    int GetGroupInfo(const std::string& id, GCVAServiceSoap::GroupInfoRV& out) override
    {
        GCVAServiceSoap::GroupInfoRV answer;
        answer.mError = "s 5206024 0";
        if (auto found = mOwner.mScript.mGroups.find(id); found != mOwner.mScript.mGroups.end())
            answer = found->second;
        return Answer("GetGroupInfo(" + id + ")", "GetGroupInfo", answer, out);
    }
    int UpdateGroupInfo(const GCVAServiceSoap::GroupInfo& group, GCVAServiceSoap::ReturnValue& out) override
    {
        // Stored before Answer logs the call, so a test woken by WaitForCalls already finds this
        // group in GetLastGroup. It is kept even when the operation is scripted to fault.
        mOwner.KeepGroup(group);
        return Answer("UpdateGroupInfo(" + group.mGroupId + ")", "UpdateGroupInfo",
                      GCVAServiceSoap::ReturnValue(), out);
    }
    int AddGroup(const GCVAServiceSoap::GroupInfo& group, GCVAServiceSoap::StringRV& out) override
    {
        mOwner.KeepGroup(group);
        return Answer("AddGroup(" + group.mGroupName + ")", "AddGroup", mOwner.mScript.mNewGroupId, out);
    }
    int DuplicateGroup(const std::string& id, GCVAServiceSoap::StringRV& out) override
    {
        GCVAServiceSoap::StringRV answer;
        // The new id is derived from the old one: "g1" gives "g1-copy".
        answer.mString = id + "-copy";
        return Answer("DuplicateGroup(" + id + ")", "DuplicateGroup", answer, out);
    }
    int RemoveGroup(const std::string& id, GCVAServiceSoap::StringListRV& out) override
    {
        // An id that is not scripted is answered with a default list and no error text set, as for
        // a removal that changed no other group.
        GCVAServiceSoap::StringListRV answer;
        if (auto found = mOwner.mScript.mRemoveGroup.find(id); found != mOwner.mScript.mRemoveGroup.end())
            answer = found->second;
        return Answer("RemoveGroup(" + id + ")", "RemoveGroup", answer, out);
    }
    int CheckPath(const std::string& path, GCVAServiceSoap::LngStringRV& out) override
    {
        // The wait comes before the call is logged, so WaitForCalls does not count a held
        // CheckPath; WaitForHeldCheck is the way to see it.
        mOwner.WaitWhileHeld();
        GCVAServiceSoap::LngStringRV answer;
        if (auto found = mOwner.mScript.mPaths.find(path); found != mOwner.mScript.mPaths.end())
            answer = found->second;
        return Answer("CheckPath(" + path + ")", "CheckPath", answer, out);
    }
    int GetRecentSynchronize(GCVAServiceSoap::ConnectionInfoListRV& out) override
    {
        return Answer("GetRecentSynchronize()", "GetRecentSynchronize", mOwner.mScript.mRecent, out);
    }
    int GetSupportInfo(GCVAServiceSoap::StringRV& out) override
    {
        return Answer("GetSupportInfo()", "GetSupportInfo", mOwner.mScript.mSupportInfo, out);
    }
    int GetVersion(GCVAServiceSoap::Version& out) override
    {
        return Answer("GetVersion()", "GetVersion", mOwner.mScript.mVersion, out);
    }
    int GetSyncServerHostInfo(GCVAServiceSoap::HostInfo& out) override
    {
        return Answer("GetSyncServerHostInfo()", "GetSyncServerHostInfo", mOwner.mScript.mHostInfo, out);
    }
    int GetPreferences(GCVAServiceSoap::Preferences& out) override
    {
        return Answer("GetPreferences()", "GetPreferences", mOwner.mScript.mPreferences, out);
    }
    int SetPreferences(const GCVAServiceSoap::Preferences& in, int& out) override
    {
        // The log spells out the four values in a fixed order, for example
        // "SetPreferences(true,30,false,0)". The script is not changed, so GetPreferences goes on
        // answering what the test set.
        const std::string values = std::string(in.mWatchDatabases ? "true" : "false") + "," +
                                   std::to_string(in.mWatchDatabasesInterval) + "," +
                                   (in.mCleanConnections ? "true" : "false") + "," +
                                   std::to_string(in.mCleanConnectionInterval);
        return Answer("SetPreferences(" + values + ")", "SetPreferences", 0, out);
    }

private:
    StandInManager& mOwner;
};

StandInManager::StandInManager()
{
    mScript.mVersion.mMajor = 26;
    mScript.mVersion.mMinor = 1100;
    // Gives the plain number and flag fields defined values, which a test may then overwrite in
    // part.
    mScript.mRecent.soap_default(nullptr);
    mScript.mHostInfo.soap_default(nullptr);
    mScript.mPreferences.soap_default(nullptr);
    mService = new Service(*this);
    mService->accept_timeout = -100000; // 100 ms, so that the stop is seen
    mService->recv_timeout = 30;
    mService->send_timeout = 30;
    mService->bind_flags = SO_REUSEADDR;
    // Port 0 lets the system choose a free port, which is then read back from the socket. If the
    // bind fails, mPort stays 0, and the fixture checks for that.
    if (soap_valid_socket(mService->bind("127.0.0.1", 0, 16)))
        mPort = soaptest::GetSocketPort(mService->master);
    // Started last, because Serve uses mService at once. The socket is already listening, so a
    // client may connect before the first accept.
    mThread = std::thread([this] { Serve(); });
}

StandInManager::~StandInManager()
{
    // The order matters: the flag ends the loop, the release frees a CheckPath that would
    // otherwise keep the thread waiting up to kBound, and only after the join may the service be
    // destroyed, since the thread uses it until then.
    mStop = true;
    ReleaseCheckPath();
    mThread.join();
    mService->destroy();
    delete mService;
}

void StandInManager::Serve()
{
    while (!mStop)
    {
        // A timed-out accept also ends up here and leads back to the check of mStop, which is
        // looked at between connections and not during one.
        if (!soap_valid_socket(mService->accept()))
            continue;
        mService->serve();
        // Frees what gSOAP allocated for this connection, so that memory does not pile up over a
        // long test.
        mService->destroy();
    }
}

// Faults go by operation name without the argument: "AddUser" in mFaults fails AddUser for every
// name.
int StandInManager::Record(const std::string& call, const std::string& operation)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mCalls.push_back(call);
    mChanged.notify_all();
    return mScript.mFaults.count(operation) != 0 ? 1 : 0;
}

std::vector<std::string> StandInManager::GetCalls()
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mCalls;
}

void StandInManager::KeepGroup(const GCVAServiceSoap::GroupInfo& group)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mLastGroup = group;
}

GCVAServiceSoap::GroupInfo StandInManager::GetLastGroup()
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mLastGroup;
}

void StandInManager::ClearCalls()
{
    std::lock_guard<std::mutex> lock(mMutex);
    mCalls.clear();
}

bool StandInManager::WaitForCalls(size_t count)
{
    std::unique_lock<std::mutex> lock(mMutex);
    // The count runs from the last ClearCalls, and calls made before the wait began are included,
    // so a test cannot miss one by waiting late.
    return mChanged.wait_for(lock, kBound, [&] { return mCalls.size() >= count; });
}

void StandInManager::HoldCheckPath()
{
    std::lock_guard<std::mutex> lock(mMutex);
    mHold = true;
}

void StandInManager::ReleaseCheckPath()
{
    std::lock_guard<std::mutex> lock(mMutex);
    mHold = false;
    // One condition variable serves waits for calls, for a held check and for the release, so all
    // waiters are woken and each tests its own condition.
    mChanged.notify_all();
}

bool StandInManager::WaitForHeldCheck()
{
    std::unique_lock<std::mutex> lock(mMutex);
    return mChanged.wait_for(lock, kBound, [&] { return mHeld > 0; });
}

// Counts itself in mHeld while it waits. When nothing is held, the count goes from 0 to 1 and back
// without the mutex being let go, so WaitForHeldCheck cannot mistake a passing call for a held
// one. After kBound it goes on even if no release came.
void StandInManager::WaitWhileHeld()
{
    std::unique_lock<std::mutex> lock(mMutex);
    ++mHeld;
    mChanged.notify_all();
    mChanged.wait_for(lock, kBound, [&] { return !mHold; });
    --mHeld;
}

void InstallAdminApplicationInfo()
{
    // 26 and 1100 are the numbers the StandInManager constructor puts in its version answer.
    GflApplicationInfo::SetInstance(new GflApplicationInfo(
        GBuffer("Velmora Quarlex Corvane"), GBuffer("Quarlex Corvane"), GBuffer("QuarlexCorvane"),
        GBuffer("com.velmora.QuarlexCorvane"), GBuffer("QCV"), 26, 1100, 4, 0, 26110222, 1, GString()));
}
