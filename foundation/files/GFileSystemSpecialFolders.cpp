/*
 * Maps folder ids to paths through one process-wide table. A lookup that misses runs a switch, and
 * some of its rules look up a parent folder the same way, so one request can fill several entries.
 * A path set by hand therefore moves the folders derived from it, but only those not cached yet.
 */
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

GPathName GFileSystem::ResolveSpecialFolder(int id)
{
    switch (id)
    {
    case GSpecialFolder::kCMaps:
        // With kResources set to /opt/res beforehand, this gives /opt/res/CMap; otherwise the
        // nested lookup caches kResources too.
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
        // Asks the platform getter directly, so a path set for kLocalPreferences has no effect
        // here.
        return Below(GetLocalPreferencesFolder(), "Velmora Prefs Folder");
    case GSpecialFolder::kMakerUserPreferences:
        return Below(GetUserPreferencesFolder(), "Velmora Prefs Folder");
    case GSpecialFolder::kXML:
        return Below(GetSpecialFolder(GSpecialFolder::kResources), "xml");
    case GSpecialFolder::kMakerApplicationSupport:
        return Below(GetSpecialFolder(GSpecialFolder::kUserApplicationSupport), "Velmora");
    case GSpecialFolder::kArtwork:
        return Below(GetSpecialFolder(GSpecialFolder::kResources), "Artwork");
    // Both ids give the same folder but are cached separately: setting one leaves the other alone.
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
        // An unknown id gives an empty path rather than an error, and GetSpecialFolder caches that
        // as well.
        return GPathName();
    }
}

GPathName GFileSystem::GetSpecialFolder(int id)
{
    GHashTable<int, GPathName>& folders = SpecialFolders();
    if (const GPathName* cached = folders.FindValue(id))
        return *cached;
    // A rule that throws leaves nothing cached.
    const GPathName resolved = ResolveSpecialFolder(id);
    folders.Set(id, resolved);
    const GPathName* stored = folders.FindValue(id);
    if (stored == nullptr)
        throw GSimpleException(GMessageID::kNotFound);
    return *stored;
}

void GFileSystem::SetSpecialFolder(int id, const GPathName& path)
{
    // The path is stored as given, without CheckPath.
    SpecialFolders().Set(id, path);
}

void GFileSystem::RemoveSpecialFolder(int id)
{
    // Folders already derived from this one keep their cached paths until they are removed too.
    SpecialFolders().Remove(id);
}

void GFileSystem::ClearSpecialFolders()
{
    // Paths set by hand are dropped as well, so later lookups go back to the platform's folders.
    SpecialFolders().RemoveAll();
}
