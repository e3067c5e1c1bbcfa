// The work of GetListOfFilesToSync (the handler's body, without SOAP) for a
// user whose group distributes a folder of 10,000 action lists in 100
// sub-folders, with the digests already cached, against a plain walk of the
// same tree with readdir and stat. Each side runs once before it is timed,
// so both find the tree (and ours its digests) warm.

#include "foundation/files/GPathName.h"
#include "foundation/startup/GBasicFramework.h"
#include "foundation/text/GString.h"
#include "server/app/GCVToolsLayer.h"
#include "server/handlers/GCVTSynchronizeHandlers.h"
#include "server/settings/GCVTGroupInfo.h"
#include "server/settings/GCVTSettingsManager.h"

#include <benchmark/benchmark.h>

#include <dirent.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int kFolders = 100;
constexpr int kFilesPerFolder = 100;
constexpr int kFiles = kFolders * kFilesPerFolder;
const char kUser[] = "bob";
const char kExtension[] = "val";

GString Text(const std::string& text)
{
    return GString::FromUTF8(text.c_str());
}

// The preset tree, made once for the whole run and removed at its end.
class PresetTree
{
public:
    PresetTree()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "file-list-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        mFolder = pattern;
        mPresets = mFolder + "/Presets";
        for (int folder = 0; folder < kFolders; ++folder)
        {
            const std::string sub = mPresets + "/Department " + std::to_string(folder);
            std::filesystem::create_directories(sub);
            for (int file = 0; file < kFilesPerFolder; ++file)
                std::ofstream(sub + "/Action list " + std::to_string(file) + "." + kExtension,
                              std::ios::binary)
                    << "action list " << folder << "/" << file << "\n";
        }
    }
    ~PresetTree() { std::filesystem::remove_all(mFolder); }

    const std::string& GetFolder() const { return mFolder; }
    const std::string& GetPresets() const { return mPresets; }

private:
    std::string mFolder;
    std::string mPresets;
};

const PresetTree& Tree()
{
    static const PresetTree tree;
    return tree;
}

// The server's layer with its default groups and one that distributes the
// tree to everybody.
class Server
{
public:
    Server() : mLayer(GPathName(), true, GPathName())
    {
        // A new database beside the two default groups each time.
        std::filesystem::remove(ConfigPath());
        GCVToolsLayer::CreateSettingsManager(GPathName(Text(ConfigPath())));
        GCVTSettingsManager& settings = *GCVToolsLayer::GetSettingsManager();
        GCVTGroupInfo group{Text("Layout")};
        group.SetIncludeOption(GCVTGroupInfo::kIncludeEverybody);
        GTable<GString> paths;
        paths.Append(Text(Tree().GetPresets()));
        group.SetDatabasePaths(paths);
        GString id;
        settings.AddGroup(group, id);
        mHandlers = std::make_unique<GCVTSynchronizeHandlers>(GCVToolsLayer::GetSynchronizeServices());
        mKinds.resize(1);
        mKinds[0].mExtension = kExtension;
    }

    static std::string ConfigPath() { return Tree().GetFolder() + "/QuarlexCorvane_1.config"; }

    // The number of files listed; -1 for an error answer.
    int List()
    {
        GCVCServiceSoap::FileInfoRV answer;
        mHandlers->GetListOfFilesToSync(kUser, mKinds, answer);
        return answer.mException.empty() ? static_cast<int>(answer.mFileInfo.size()) : -1;
    }

private:
    GBasicFramework mFoundation;
    GCVToolsLayer mLayer;
    // Made once the settings are there.
    std::unique_ptr<GCVTSynchronizeHandlers> mHandlers;
    std::vector<GCVCServiceSoap::FileType> mKinds;
};

std::unique_ptr<Server> gServer;

void StartServer(const benchmark::State&)
{
    gServer = std::make_unique<Server>();
    // Hashes every file: the timed runs find the digests cached.
    gServer->List();
}

void StopServer(const benchmark::State&)
{
    gServer.reset();
}

// The files of the extension below the folder, each with its status.
int Walk(const std::string& folder)
{
    DIR* stream = ::opendir(folder.c_str());
    if (stream == nullptr)
        return 0;
    int count = 0;
    while (const dirent* entry = ::readdir(stream))
    {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        const std::string path = folder + "/" + entry->d_name;
        struct stat status;
        if (::stat(path.c_str(), &status) != 0)
            continue;
        if (S_ISDIR(status.st_mode))
        {
            count += Walk(path);
            continue;
        }
        const char* dot = std::strrchr(entry->d_name, '.');
        if (S_ISREG(status.st_mode) && dot != nullptr && std::strcmp(dot + 1, kExtension) == 0)
            ++count;
    }
    ::closedir(stream);
    return count;
}

void StartWalk(const benchmark::State&)
{
    Walk(Tree().GetPresets());
}

void FileListOurs(benchmark::State& state)
{
    for (auto _ : state)
    {
        const int count = gServer->List();
        if (count != kFiles)
        {
            state.SkipWithError("not every file was listed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kFiles);
}

void FileListReference(benchmark::State& state)
{
    for (auto _ : state)
    {
        const int count = Walk(Tree().GetPresets());
        if (count != kFiles)
        {
            state.SkipWithError("not every file was listed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kFiles);
}
} // namespace

BENCHMARK(FileListOurs)
    ->Name("FileList10k/ours")
    ->Setup(StartServer)
    ->Teardown(StopServer)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(FileListReference)->Name("FileList10k/reference")->Setup(StartWalk)->Unit(benchmark::kMillisecond);
