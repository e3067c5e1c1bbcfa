#pragma once

// Numbers of the special folders of GFileSystem::GetSpecialFolder. The
// numbers are fixed: settings and string files name folders by them.
namespace GSpecialFolder
{
enum : int
{
    kOperatingSystem = -1,
    kTemporary = -2, // the private per-user folder
    kLocalPreferences = -3,
    kUserPreferences = -4,
    kApplicationBundle = -5, // the main program
    kExecutable = -6,
    kSystem = -7,
    kUserApplicationSupport = -8,
    kCMaps = 7,
    kResources = 11,
    kFontMetrics = 21,
    kStringFiles = 22,
    kICCProfiles = 23,
    kMakerMachinePreferences = 33,
    kServerData = 34,
    kMakerUserPreferences = 35,
    kApplicationSettings = 36,
    kXML = 52,
    kMakerApplicationSupport = 53,
    kArtwork = 54,
};
} // namespace GSpecialFolder
