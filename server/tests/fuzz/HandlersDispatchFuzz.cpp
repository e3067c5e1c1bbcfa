// Feeds arbitrary bytes as a request (through memory streams) to the
// management skeleton and then to the synchronisation skeleton, each with the
// server's own operations, over a settings database in a temporary folder
// with a group that distributes a folder of preset files to everybody. Nothing
// may leave an operation, and each skeleton answers at most once, framed as
// its head says. Memory streams carry no peer address, so no client is ever
// called back.
//
// Every "@DB@" in the input stands for the distributed folder's path, which
// changes from run to run, so that seeds can name files inside it.

#include "server/protocol/tests/fuzz/support/ServedAnswerCheck.h"
#include "server/tests/fuzz/support/HandlersFromMemory.h"

#include "foundation/core/GBasicFramework.h"
#include "foundation/files/GPathName.h"
#include "protocol/management/conversions/ManagementMessages.h"
#include "server/app/GCVToolsLayer.h"
#include "server/core/GThreadPool.h"
#include "server/settings/GCVTGroupInfo.h"
#include "server/settings/GCVTSettingsManager.h"
#include "server/sync/SyncMessages.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace
{

const char kPlaceholder[] = "@DB@";

GCVToolsLayer* gLayer = nullptr;
std::string gFolder;
std::string gDistributed;

// The database folder goes with the process, so runs leave nothing behind.
void RemoveFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(gFolder, ignored);
}

void WriteFile(const std::string& path, const std::string& content)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

// A folder with a preset at its top, one in a kind's folder, and a link
// that leads out of it.
void MakeDistributedFolder()
{
    gDistributed = gFolder + "/D";
    std::filesystem::create_directories(gDistributed + "/ActionLists");
    WriteFile(gDistributed + "/a.val", "abc");
    WriteFile(gDistributed + "/ActionLists/b.val", std::string("\x00\xab\x10", 3));
    WriteFile(gFolder + "/outside.val", "secret");
    std::filesystem::create_symlink(gFolder + "/outside.val", gDistributed + "/out.val");

    GCVTGroupInfo group{GString("Everybody")};
    group.SetIncludeOption(GCVTGroupInfo::kIncludeEverybody);
    GTable<GString> paths;
    paths.Append(GString::FromUTF8(gDistributed.c_str()));
    group.SetDatabasePaths(paths);
    GString id;
    GCVToolsLayer::GetSettingsManager()->AddGroup(group, id);
}

std::string WithFolder(std::string request)
{
    for (size_t at = request.find(kPlaceholder); at != std::string::npos;
         at = request.find(kPlaceholder, at + gDistributed.size()))
        request.replace(at, sizeof(kPlaceholder) - 1, gDistributed);
    return request;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    GBasicFramework::Initialize();
    RegisterManagementMessages();
    RegisterSyncMessages();
    gLayer = new GCVToolsLayer(GPathName(), true, GPathName());
    const char* base = std::getenv("TMPDIR");
    gFolder = std::string(base != nullptr && base[0] == '/' ? base : "/tmp") + "/qc-fuzz-XXXXXX";
    if (::mkdtemp(gFolder.data()) == nullptr)
        std::abort();
    std::atexit(RemoveFolder);
    const std::string config = gFolder + "/config";
    GCVToolsLayer::CreateSettingsManager(GPathName(config.c_str()));
    MakeDistributedFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    const std::string request = WithFolder(std::string(reinterpret_cast<const char*>(data), size));
    CheckAnswerFraming(ServeWithManagementHandlers(request));
    CheckAnswerFraming(ServeWithSynchronizeHandlers(request));
    // A subscription's push runs on the executor: it ends within its input,
    // so that its memory in flight is not taken for a leak.
    GCVToolsLayer::GetExecutor()->WaitForJobs();
    return 0;
}
