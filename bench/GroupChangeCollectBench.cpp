// The collection of a group change: one group that lists every user adds a
// second preset folder, and every user is subscribed to action lists. Ours
// is the change for 10,000 users, the reference the same change for 100:
// users who are in the same groups share one collection, so the ratio stays
// far below the hundredfold the user count grows by.

#include "foundation/files/GPathName.h"
#include "foundation/startup/GBasicFramework.h"
#include "foundation/text/GString.h"
#include "server/clients/GCVTGroupChangePushes.h"
#include "server/app/GCVToolsLayer.h"
#include "server/settings/GCVTGroupInfo.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int kFilesPerFolder = 50;
constexpr int32_t kActionLists = 5;
constexpr int kManyUsers = 10000;
constexpr int kFewUsers = 100;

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

struct Change
{
    GTable<GCVTSubscribedUser> mUsers;
    GCVTGroupTable mBefore;
    GCVTGroupTable mAfter;
};

class Setup
{
public:
    Setup() : mLayer(GPathName(), true, GPathName()) {}

    // The group lists every user; after the change it has the second folder.
    Change Make(int users) const
    {
        Change change;
        GTable<GCVASUser> members;
        for (int i = 0; i < users; ++i)
        {
            // As the configuration file gives them.
            const GString name = Text("user" + std::to_string(i));
            members.Append(GCVASUser(Text("USER" + std::to_string(i)), name));
            GCVTSubscribedUser subscribed;
            subscribed.mUserName = name;
            subscribed.mCodes.Append(kActionLists);
            change.mUsers.Append(subscribed);
        }
        GCVTGroupInfo group{Text("0123456789abcdef0123456789abcdef")};
        group.SetGroupName(Text("Team"));
        group.SetIncludeOption(GCVTGroupInfo::kIncludeUsersAndGroups);
        group.SetIncludeUsers(members);
        GTable<GString> paths;
        paths.Append(Text(mFolders.Folder("A")));
        group.SetDatabasePaths(paths);
        change.mBefore.Set(group.GetGroupId(), group);
        paths.Append(Text(mFolders.Folder("B")));
        group.SetDatabasePaths(paths);
        change.mAfter.Set(group.GetGroupId(), group);
        return change;
    }

private:
    GBasicFramework mFoundation;
    GCVToolsLayer mLayer;
    Folders mFolders;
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

void Collect(benchmark::State& state, int users)
{
    const Change change = gSetup->Make(users);
    std::vector<GCVTGroupChangeObject::UserChange> changes;
    for (auto _ : state)
    {
        GCVTGroupChangeObject object(change.mUsers, change.mBefore, change.mAfter);
        object.Collect(changes);
        if (static_cast<int>(changes.size()) != users ||
            changes.back().mChange->mPush.mUpdate.mFiles.GetCount() != kFilesPerFolder)
        {
            state.SkipWithError("not every user got the new folder's files");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * users);
}

void CollectMany(benchmark::State& state)
{
    Collect(state, kManyUsers);
}

void CollectFew(benchmark::State& state)
{
    Collect(state, kFewUsers);
}
} // namespace

BENCHMARK(CollectMany)
    ->Name("GroupChangeCollect/ours")
    ->Setup(Start)
    ->Teardown(Stop)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(CollectFew)
    ->Name("GroupChangeCollect/reference")
    ->Setup(Start)
    ->Teardown(Stop)
    ->Unit(benchmark::kMillisecond);
