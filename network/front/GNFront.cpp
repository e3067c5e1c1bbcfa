#include "network/front/GNFront.h"

#include "foundation/core/GBasicFramework.h"
#include "network/front/GNIPWorksFactory.h"
#include "network/errors/GNMessageTables.h"

#include <string>

namespace
{
int gStartCount = 0;

// Native bytes, so that the folder may be named before the foundation
// starts, when no path name can be made.
std::string& LibraryFolder()
{
    static std::string folder;
    return folder;
}
} // namespace

void GNSetLibraryFolder(const GPathName& folder)
{
    LibraryFolder() = folder.IsEmpty() ? std::string() : folder.GetNativeBytes();
}

void GNSetLibraryFolder(const char* nativeFolder)
{
    LibraryFolder() = nativeFolder != nullptr ? nativeFolder : "";
}

bool GNInitialize()
{
    if (gStartCount++ != 0)
        return true;
    try
    {
        GBasicFramework::Initialize();
    }
    catch (...)
    {
        // A foundation that did not start leaves the layer stopped.
        gStartCount = 0;
        throw;
    }
    const std::string& folder = LibraryFolder();
    GNSetFactory(new GNIPWorksFactory(folder.empty() ? GPathName() : GPathName::FromNativeBytes(folder)));
    RegisterNetworkMessages();
    RegisterEmailMessages();
    return true;
}

void GNTerminate()
{
    if (gStartCount <= 0)
    {
        gStartCount = 0;
        return;
    }
    if (--gStartCount == 0)
    {
        GNSetFactory(nullptr);
        GBasicFramework::Terminate();
    }
}
