#pragma once

// The server's command line: what a run does, the ports the two SOAP servers
// try, and the folder of the shared preferences.

#include "foundation/core/GRangeList.h"
#include "foundation/core/GTable.h"
#include "foundation/text/GString.h"

#include <string>

inline constexpr char kDefaultManagePorts[] = "41500-41505";
inline constexpr char kDefaultSyncPorts[] = "50905-50910";
inline constexpr char kSharedPreferencesOption[] = "-zvk_GlobalSharedVelmoraPreferences";

struct GCVSCommandLine
{
    enum Mode
    {
        kRun = 0,
        kVersion = 1,
        kUsage = 2
    };

    int mMode = kRun;
    GRangeList mManagePorts{kDefaultManagePorts};
    GRangeList mSyncPorts{kDefaultSyncPorts};
    // The folder given with the shared-preferences option, native syntax.
    bool mHasSharedFolder = false;
    GString mSharedFolder;
    // The messages of the option errors, each ended by a line end (UTF-8).
    std::string mOutput;
};

// The server's own options and the debug options: what can never be the
// value of an option.
bool IsServerOption(const GString& argument);

// A stored port list, or the default when the text is empty or no valid
// port list.
GRangeList ReadStoredPortList(const GString& stored, const char* defaultText);

// Scans the arguments from the second one; the options change the fields.
// Debug options are applied to the dump log as they are met.
void ParseServerCommandLine(const GTable<GString>& arguments, GCVSCommandLine& ioLine);

// The usage text that "-h" prints, the debug options' lines included.
std::string GetServerUsageText();
