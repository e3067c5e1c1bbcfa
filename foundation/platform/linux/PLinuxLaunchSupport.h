#pragma once

// Launch services on Linux: files and addresses are opened with xdg-open,
// default applications are asked of xdg-mime. Programs are started with
// posix_spawnp and an argument list, never through a shell, and the PATH
// of the process finds them. Revealing an item opens the folder that holds
// it.

#include <string>
#include <vector>

#include "foundation/core/GTable.h"

class GPathName;
class GString;
class PLinuxLaunchSupportDelegate;

class PLinuxLaunchSupport
{
public:
    static void OpenURL(const GString& url);
    static void Open(const GPathName& path);
    static void OpenWithApplication(const GPathName& document, const GPathName& application);
    static void LaunchApplication(const GPathName& application);
    static void GetDefaultApplication(const GPathName& path, GPathName& application);
    static GString GetDisplayName(const GPathName& path);
    static void RevealInFinder(const GPathName& path);
    static void RevealInFinder(const GTable<GPathName>& paths);

    // Raises the exception of a launch status: nothing for 0, the launch
    // messages 40052-40059 and 40104, the file-system statuses as the file
    // system maps them, 2450 for anything else.
    static void ThrowLaunchError(int status);

    // Starts a program (found on PATH) with the arguments (the first is the
    // program's own name) and does not wait for it; a helper thread reaps
    // it. Throws when it cannot be started.
    static void StartProgram(const std::vector<std::string>& arguments);
    // Runs a program to its end and collects its standard output; false
    // when it cannot be started or does not exit with 0.
    static bool RunProgram(const std::vector<std::string>& arguments, std::string& output);

    static PLinuxLaunchSupportDelegate* CreateDefaultDelegate();
    // Takes ownership of the delegate and deletes the previous one.
    static void SetDelegate(PLinuxLaunchSupportDelegate* delegate);
    static PLinuxLaunchSupportDelegate* GetDelegate();
};
