#include "foundation/files/GFileSystem.h"

#include "foundation/core/GHashTable.h"
#include "foundation/errors/GMessageID.h"
#include "foundation/errors/GSimpleException.h"
#include "foundation/files/GSpecialFolder.h"

// The registry of special folders: each is resolved on first use, from the
// platform's folders, and cached until it is set, removed or cleared.

namespace
{

GHashTable<int, GPathName>& SpecialFolders()
{
    static GHashTable<int, GPathName> sFolders;
    return sFolders;
}

GPathName Below(const GPathName& folder, const char* name)
{
    return GPathName(folder, GPathName(name));
}

} // namespace

GPathName GFileSystem::ResolveSpecialFolder(int inID)
{
    switch (inID)
    {
    case GSpecialFolder::kCMaps:
        return Below(GetSpecialFolder(GSpecialFolder::kResources), "CMap");
    case GSpecialFolder::kResources:
        return GetResourcesFolder();
    case GSpecialFolder::kFontMetrics:
        return Below(GetSpecialFolder(GSpecialFolder::kResources), "FontMetrics");
    case GSpecialFolder::kStringFiles:
        return Below(GetSpecialFolder(GSpecialFolder::kResources), "Lng");
    case GSpecialFolder::kICCProfiles:
        return Below(GetSpecialFolder(GSpecialFolder::kResources), "ICC");
    case GSpecialFolder::kMakerMachinePreferences:
        return Below(GetLocalPreferencesFolder(), "Velmora Prefs Folder");
    case GSpecialFolder::kMakerUserPreferences:
        return Below(GetUserPreferencesFolder(), "Velmora Prefs Folder");
    case GSpecialFolder::kXML:
        return Below(GetSpecialFolder(GSpecialFolder::kResources), "xml");
    case GSpecialFolder::kMakerApplicationSupport:
        return Below(GetSpecialFolder(GSpecialFolder::kUserApplicationSupport), "Velmora");
    case GSpecialFolder::kArtwork:
        return Below(GetSpecialFolder(GSpecialFolder::kResources), "Artwork");
    case GSpecialFolder::kOperatingSystem:
    case GSpecialFolder::kSystem:
        return GetOperatingSystemFolder();
    case GSpecialFolder::kTemporary:
        return GetTemporaryFolder();
    case GSpecialFolder::kLocalPreferences:
        return GetLocalPreferencesFolder();
    case GSpecialFolder::kUserPreferences:
        return GetUserPreferencesFolder();
    case GSpecialFolder::kApplicationBundle:
        return GetMainProgramPath();
    case GSpecialFolder::kExecutable:
        return GetApplicationPath();
    case GSpecialFolder::kUserApplicationSupport:
        return GetUserApplicationSupportFolder();
    default:
        return GPathName();
    }
}

GPathName GFileSystem::GetSpecialFolder(int inID)
{
    GHashTable<int, GPathName>& folders = SpecialFolders();
    if (const GPathName* cached = folders.FindValue(inID))
        return *cached;
    // A rule that throws leaves nothing cached.
    const GPathName resolved = ResolveSpecialFolder(inID);
    folders.Set(inID, resolved);
    const GPathName* stored = folders.FindValue(inID);
    if (stored == nullptr)
        throw GSimpleException(GMessageID::kNotFound);
    return *stored;
}

void GFileSystem::SetSpecialFolder(int inID, const GPathName& inPath)
{
    SpecialFolders().Set(inID, inPath);
}

void GFileSystem::RemoveSpecialFolder(int inID)
{
    SpecialFolders().Remove(inID);
}

void GFileSystem::ClearSpecialFolders()
{
    SpecialFolders().RemoveAll();
}
