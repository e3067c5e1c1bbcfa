#include "server/presets/PresetFolderContainment.h"

#include <climits>
#include <cstdlib>
#include <string>

namespace
{
bool Resolve(const GPathName& path, std::string& out)
{
    const std::string native = path.GetNativeBytes();
    if (native.empty() || native[0] != '/' || native.find('\0') != std::string::npos)
        return false;
    char* resolved = ::realpath(native.c_str(), nullptr);
    if (resolved == nullptr)
        return false;
    out = resolved;
    std::free(resolved);
    return true;
}
} // namespace

bool IsInsidePresetFolder(const GPathName& item, const GPathName& folder)
{
    std::string resolvedItem;
    std::string resolvedFolder;
    if (!Resolve(folder, resolvedFolder) || !Resolve(item, resolvedItem))
        return false;
    if (resolvedItem == resolvedFolder)
        return true;
    if (resolvedFolder == "/")
        return true;
    return resolvedItem.size() > resolvedFolder.size() &&
           resolvedItem.compare(0, resolvedFolder.size(), resolvedFolder) == 0 &&
           resolvedItem[resolvedFolder.size()] == '/';
}
