// Feeds arbitrary bytes as a request (through memory streams) to the
// management skeleton with the server's own operations over a settings
// database in a temporary folder. Nothing may leave an operation, and the
// skeleton answers at most once, framed as its head says.

#include "server/handlers/GCVTManagerHandlers.h"

#include "foundation/core/GBasicFramework.h"
#include "foundation/files/GPathName.h"
#include "protocol/management/conversions/ManagementMessages.h"
#include "server/core/GCVToolsLayer.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include <unistd.h>

namespace
{

GCVToolsLayer* gLayer = nullptr;
std::string gFolder;

// The database folder goes with the process, so runs leave nothing behind.
void RemoveFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(gFolder, ignored);
}

int CountInAnswer(const std::string& text, const std::string& what)
{
    int count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

void CheckFraming(const std::string& answer)
{
    if (answer.empty())
        return;
    if (CountInAnswer(answer, "<SOAP-ENV:Envelope") > 1)
        std::abort();
    if (answer.compare(0, 9, "HTTP/1.1 ") != 0)
        return;
    const size_t headEnd = answer.find("\r\n\r\n");
    const size_t lengthAt = answer.find("\r\nContent-Length: ");
    if (headEnd == std::string::npos || lengthAt == std::string::npos || lengthAt > headEnd)
        std::abort();
    if (answer.size() != headEnd + 4 + std::strtoul(answer.c_str() + lengthAt + 18, nullptr, 10))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    GBasicFramework::Initialize();
    RegisterManagementMessages();
    gLayer = new GCVToolsLayer(GPathName(), true, GPathName());
    const char* base = std::getenv("TMPDIR");
    gFolder = std::string(base != nullptr && base[0] == '/' ? base : "/tmp") + "/qc-fuzz-XXXXXX";
    if (::mkdtemp(gFolder.data()) == nullptr)
        std::abort();
    std::atexit(RemoveFolder);
    const std::string config = gFolder + "/config";
    GCVToolsLayer::CreateSettingsManager(GPathName(config.c_str()));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::ostringstream out;
    GCVTManagerHandlers service;
    service.is = &in;
    service.os = &out;
    service.serve();
    service.destroy();
    CheckFraming(out.str());
    return 0;
}
