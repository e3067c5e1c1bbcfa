/*
 * Containment is decided in two steps: realpath turns each path into its absolute, link-free form,
 * then a plain text comparison relies on that form having no "..", doubled or trailing slashes.
 */
#include "server/presets/PresetFolderContainment.h"

#include <climits>
#include <cstdlib>

bool ResolvePresetPath(const GPathName& path, std::string& outResolved)
{
    return ResolvePresetNativePath(path.GetNativeBytes(), outResolved);
}

bool ResolvePresetNativePath(const std::string& native, std::string& outResolved)
{
    // A relative path would resolve against the working directory, and c_str() would cut the path
    // at an embedded null, so a different path would be resolved.
    if (native.empty() || native[0] != '/' || native.find('\0') != std::string::npos)
        return false;
    // Given a null buffer, realpath allocates the result, which must be freed here.
    char* resolved = ::realpath(native.c_str(), nullptr);
    if (resolved == nullptr)
        return false;
    outResolved = resolved;
    std::free(resolved);
    return true;
}

bool IsInsideResolvedFolder(const std::string& resolvedItem, const std::string& resolvedFolder)
{
    if (resolvedItem == resolvedFolder)
        return true;
    // Root already ends in its slash: for "/a" the test below would find 'a' at index 1, not '/'.
    if (resolvedFolder == "/")
        return true;
    return resolvedItem.size() > resolvedFolder.size() &&
           resolvedItem.compare(0, resolvedFolder.size(), resolvedFolder) == 0 &&
           resolvedItem[resolvedFolder.size()] == '/';
}

bool IsInsidePresetFolder(const GPathName& item, const GPathName& folder)
{
    std::string resolvedItem;
    std::string resolvedFolder;
    return ResolvePresetPath(folder, resolvedFolder) && ResolvePresetPath(item, resolvedItem) &&
           IsInsideResolvedFolder(resolvedItem, resolvedFolder);
}
