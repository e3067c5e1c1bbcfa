#pragma once

// Hands files and addresses to other applications: open with the default
// application, open with a given application, launch an application, ask
// which application opens a file, show items in a file manager, and
// "launch" a file through an exchangeable delegate.
//
// Counted start and stop; started, stopped and used on the main thread.
// Paths marked "validated" must be absolute (40068 "Invalid path"
// otherwise).

#include "foundation/core/GTable.h"

class GPathName;
class GString;

class GLaunchSupport
{
public:
    // The first call starts the foundation, makes the default launch
    // delegate when none is set and installs the platform part of the
    // file-kind registry. False only when that first foundation start fails.
    static bool Initialize();
    static void InitializeNoResult();
    // The last call removes the platform part of the file-kind registry and
    // stops the foundation.
    static void Terminate();
    // The same, swallowing exceptions of the foundation stop.
    static void TerminateNoThrow();
    static int GetStartCount();

    static void OpenURL(const GString& url);
    // Does nothing when nothing exists at the path. Validated.
    static void Open(const GPathName& path);
    // Both validated.
    static void OpenWithApplication(const GPathName& document, const GPathName& application);
    // Validated; the number is not used.
    static void LaunchApplication(const GPathName& application, int unused = 0);
    // Hands the path to the launch delegate. Validated.
    static void Launch(const GPathName& path);
    // The application that would open the item (40055 when none). Validated.
    static void GetDefaultApplication(const GPathName& path, GPathName& application);
    // The item's display name; empty when it cannot be had. Validated.
    static GString GetDisplayName(const GPathName& path);
    // Opens the folder that holds the item. Validated.
    static void RevealInFinder(const GPathName& path);
    // The same for several items (40052 for an empty table).
    static void RevealInFinder(const GTable<GPathName>& paths);
    static bool RevealInFinderNoThrow(const GPathName& path);
    static bool RevealInFinderNoThrow(const GTable<GPathName>& paths);
};
