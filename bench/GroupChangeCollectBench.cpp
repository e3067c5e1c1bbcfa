// A group change as the server runs it: one group that lists every user adds
// a second preset folder, and every user has one connection subscribed to
// action lists. Timed: the copies made under the settings lock (the
// subscribed users, the groups before and after), the collection on the
// executor once per distinct membership, and the pushes built and handed to
// the sender for every connection. The sender's calls go to a stand-in
// client that answers only once the time is taken, as real clients answer
// long after the change was handed over; the calls are then checked. Ours is
// the change for 10,000 users, the reference the same change for 100: users
// who are in the same groups share one collection, so the ratio stays far
// below the hundredfold the user count grows by.

#include "foundation/files/GPathName.h"
#include "foundation/startup/GBasicFramework.h"
#include "foundation/text/GString.h"
#include "server/app/GCVToolsLayer.h"
#include "server/clients/GCVTConnectionTracker.h"
#include "server/clients/GCVTGroupChangePushes.h"
#include "server/clients/GCVTPushSender.h"
#include "server/core/GCVCActiveObject.h"
#include "server/core/GThreadPool.h"
#include "server/settings/GCVTGroupInfo.h"
#include "server/sync/GCVCUpdateData.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>

namespace
{
constexpr int kFilesPerFolder = 50;
constexpr int32_t kActionLists = 5;
constexpr int kManyUsers = 10000;
constexpr int kFewUsers = 100;
// Fewer than one peer address may hold.
constexpr int kClientsPerPeer = 4000;
constexpr std::chrono::seconds kBound{60};

GString Text(const std::string& text)
{
    return GString::FromUTF8(text.c_str());
}

// Two preset folders, made once for the whole run and removed at its end.
class Folders
{
public:
    Folders()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "group-change-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        mRoot = pattern;
        for (const char* name : {"A", "B"})
        {
            const std::string folder = mRoot + "/" + name;
            std::filesystem::create_directories(folder);
            for (int file = 0; file < kFilesPerFolder; ++file)
                std::ofstream(folder + "/" + name + std::to_string(file) + ".val", std::ios::binary)
                    << "action list " << name << file << "\n";
        }
    }
    ~Folders() { std::filesystem::remove_all(mRoot); }

    std::string Folder(const char* name) const { return mRoot + "/" + name; }

private:
    std::string mRoot;
};

// The pushes the sender's stand-in took, and whether each carried the new
// folder's files. The calls wait until the gate opens.
struct Taken
{
    std::atomic<int> mPushes{0};
    std::atomic<int> mWrong{0};

    void Wait()
    {
        std::unique_lock<std::mutex> lock(mMutex);
        mOpened.wait_for(lock, kBound, [this] { return mOpen; });
    }
    void SetOpen(bool open)
    {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mOpen = open;
        }
        mOpened.notify_all();
    }

private:
    std::mutex mMutex;
    std::condition_variable mOpened;
    bool mOpen = false;
};

class Setup
{
public:
    Setup() : mLayer(GPathName(), true, GPathName())
    {
        GCVTPushSender::Shared().SetCall(
            [this](const GCVTConnectionInfo&, const GCVCUpdateData& update, const GTable<GBuffer>&, int32_t)
            {
                mTaken.Wait();
                if (update.mFiles.GetCount() != kFilesPerFolder)
                    ++mTaken.mWrong;
                ++mTaken.mPushes;
                return true;
            });
    }
    ~Setup()
    {
        mTaken.SetOpen(true);
        GCVTPushSender::Shared().WaitForIdle(kBound);
        GCVTPushSender::Shared().SetCall(nullptr);
    }

    std::string Folder(const char* name) const { return mFolders.Folder(name); }
    Taken& GetTaken() { return mTaken; }

private:
    GBasicFramework mFoundation;
    GCVToolsLayer mLayer;
    Folders mFolders;
    Taken mTaken;
};

std::unique_ptr<Setup> gSetup;

void Start(const benchmark::State&)
{
    gSetup = std::make_unique<Setup>();
}

void Stop(const benchmark::State&)
{
    gSetup.reset();
}

// The groups before and after the change, as the settings manager holds
// them, and the users' connections.
class Server
{
public:
    explicit Server(int users)
    {
        GTable<GCVASUser> members;
        for (int i = 0; i < users; ++i)
        {
            // As the configuration file and the client give them.
            const GString name = Text("user" + std::to_string(i));
            members.Append(GCVASUser(Text("USER" + std::to_string(i)), name));
            GCVTConnectionInfo client;
            client.mUserName = name;
            client.mURL = GBuffer("http://desk.example");
            client.mPort = 5000 + i % 1000;
            client.mPeerAddress = GBuffer(
                ("10." + std::to_string(i / kClientsPerPeer) + "." + std::to_string(i % 250) + ".1").c_str());
            client.mMajorVersion = 1;
            client.mMinorVersion = 2;
            client.mAdditionalClientInfo = GString("Desk 12.1");
            mTracker.RecordRegistration(client);
            mTracker.AddSubscription(
                GCVTClientKey{client.mUserName, client.mURL, client.mPort, client.mPeerAddress},
                kActionLists);
        }
        GCVTGroupInfo group{Text("0123456789abcdef0123456789abcdef")};
        group.SetGroupName(Text("Team"));
        group.SetIncludeOption(GCVTGroupInfo::kIncludeUsersAndGroups);
        group.SetIncludeUsers(members);
        GTable<GString> paths;
        paths.Append(Text(gSetup->Folder("A")));
        group.SetDatabasePaths(paths);
        mBefore.Set(group.GetGroupId(), group);
        paths.Append(Text(gSetup->Folder("B")));
        group.SetDatabasePaths(paths);
        mAfter.Set(group.GetGroupId(), group);
    }

    // As the settings manager makes the change: the pushes begin and are
    // posted under its lock, the work runs on the executor.
    void Change()
    {
        {
            std::lock_guard<std::recursive_mutex> lock(mSettingsLock);
            GCVTGroupChangePushes pushes(mBefore, mTracker, mExecutor);
            pushes.Post(mAfter);
        }
        mExecutor.WaitForJobs(kBound);
    }

private:
    std::recursive_mutex mSettingsLock;
    GCVTGroupTable mBefore;
    GCVTGroupTable mAfter;
    GCVTConnectionTracker mTracker;
    GThreadPool<GCVCActiveObject*> mExecutor{1, std::chrono::seconds(10)};
};

void Change(benchmark::State& state, int users)
{
    Server server(users);
    Taken& taken = gSetup->GetTaken();
    const int64_t droppedBefore = GCVTPushSender::Shared().GetDroppedCount();
    for (auto _ : state)
    {
        server.Change();
        // The clients answer outside the time, so each change starts with
        // an idle sender.
        state.PauseTiming();
        taken.SetOpen(true);
        const bool idle = GCVTPushSender::Shared().WaitForIdle(kBound);
        taken.SetOpen(false);
        const int pushes = taken.mPushes.exchange(0);
        const int wrong = taken.mWrong.exchange(0);
        state.ResumeTiming();
        if (!idle || pushes != users || wrong != 0)
        {
            state.SkipWithError("not every connection got one push with the new folder's files");
            break;
        }
    }
    // No counter: the CSV report of an interleaved run wants the same
    // counters in every benchmark's runs.
    if (GCVTPushSender::Shared().GetDroppedCount() != droppedBefore)
        state.SkipWithError("the sender dropped pushes");
    state.SetItemsProcessed(state.iterations() * users);
}

void ChangeMany(benchmark::State& state)
{
    Change(state, kManyUsers);
}

void ChangeFew(benchmark::State& state)
{
    Change(state, kFewUsers);
}
} // namespace

BENCHMARK(ChangeMany)
    ->Name("GroupChangeCollect/ours")
    ->Setup(Start)
    ->Teardown(Stop)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(ChangeFew)
    ->Name("GroupChangeCollect/reference")
    ->Setup(Start)
    ->Teardown(Stop)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
