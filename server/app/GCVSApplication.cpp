/*
 * Sets up the foundation and the preferences, merges the stored settings with the command line,
 * and then prints a text or runs the server until it is stopped. The constructor does all of the
 * set-up, so OnInstall and ServiceMain both start from a finished mLine. ServiceMain picks the
 * action from the mode and turns its exceptions into exit status 1. RunServer holds the tools
 * layer and the start-up thread as locals, so leaving it by return or by exception tears them
 * down.
 */
#include "server/app/GCVSApplication.h"

#include "foundation/core/GBasicFramework.h"
#include "foundation/errors/GException.h"
#include "foundation/files/GFileSystem.h"
#include "foundation/files/GSpecialFolder.h"
#include "foundation/prefs/GPrefFileModule.h"
#include "foundation/prefs/GPreferences.h"
#include "foundation/prefs/GStringManager.h"
#include "foundation/system/GDumpStream.h"
#include "foundation/system/GflApplicationInfo.h"
#include "foundation/text/GStdStringBridge.h"
#include "foundation/text/GUTF8Encoding.h"
#include "foundation/errors/GStringTableEntry.h"
#include "server/app/GCVSDataFolder.h"
#include "server/app/GCVSSupportInfo.h"
#include "server/app/GCVSStartUp.h"
#include "server/clients/GCVTServedFile.h"
#include "server/app/GCVToolsLayer.h"
#include "server/core/platform/PLinuxService.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace
{
constexpr int32_t kMachineDomain = -4;
constexpr int kStartUpLevel = 5;
constexpr int kDescriptionID = 42100014;
const char kDataFolderName[] = "Quarlex Corvane";
const char kMachineFileName[] = "QuarlexCorvane.sprefs";
const char kSection[] = "ServiceConfig";
const char kManagePortKey[] = "ManagePort";
const char kSyncPortKey[] = "SyncPort";
const char kAdminGroupKey[] = "AdminGroup";
const char kMaxServedFileKey[] = "MaxServedFileMiB";
constexpr long long kMiB = 1024 * 1024;

// Registered whether or not the foundation starts, whereas the string folder is loaded only if it
// does.
const GStringTableEntry kServerMessages[] = {
    {42100001, "%1 Version %2.%3"},
    {42100002, "currently"},
    {42100003, "not"},
    {42100004, "%1 is already installed."},
    {42100005, "%1 installed."},
    {42100006, "%1 failed to install."},
    {42100007, "%1 is not installed."},
    {42100008, "%1 removed. (You must delete the file (%2) yourself.)"},
    {42100009, "Could not remove %1."},
    {42100010, "The control handler could not be installed."},
    {42100011, "The initialization process failed."},
    {42100012, "Debug: %1"},
    {42100013, "Quarlex Corvane Service"},
    {kDescriptionID, "This service manages settings for the Velmora Quarlex Pro products in a teamhall "
                     "environment."},
};

// Writes by length, so an embedded null byte does not cut the text. The flush matters when stdout
// is a file or a pipe: the text would otherwise sit in the buffer while the server runs.
void WriteOut(const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

// Asks anew at each call, because ParseCommandLine may set another folder in between: the
// constructor's call for the preference file comes before that change, RunServer's call for the
// data folder after it.
GPathName MachineFolder()
{
    return GFileSystem::GetSpecialFolder(GSpecialFolder::kMakerMachinePreferences);
}

GPathName ExecutableFolder()
{
    return GFileSystem::GetSpecialFolder(GSpecialFolder::kApplicationBundle).GetParent();
}

// Joins entries with commas and the ends of a range with a hyphen, as in 41500-41505, the form
// that ReadStoredPortList takes back at a later start.
std::string PortListText(const GRangeList& list)
{
    GString text;
    list.ToText(text, 0, GString(","), GString("-"));
    return ToStdString(text, GUTF8Encoding::GetInstance());
}
} // namespace

GCVSApplication::GCVSApplication(int argc, char** argv) : GService(argc, argv)
{
    // Kept for the destructor, which may end the preferences and the application info only if they
    // were begun here.
    mFoundationRuns = GBasicFramework::Initialize();
    GStringManager::AddBuiltInStrings(GBuffer("enUS"), "WinAnsiEncoding", kServerMessages,
                                      static_cast<int>(sizeof(kServerMessages) / sizeof(kServerMessages[0])),
                                      false);
    if (mFoundationRuns)
    {
        GflApplicationInfo::SetInstance(new GflApplicationInfo(
            GBuffer("Velmora Quarlex Corvane Service"), GBuffer("Quarlex Corvane Service"),
            GBuffer("QuarlexCorvaneService"), GBuffer("com.velmora.QuarlexCorvaneService"), GBuffer("QCVS"),
            26, 1100, 4, 0, 26110222, 1, GString()));
        GPreferences::Initialize();
        // Read now; a later shared-preferences folder does not move it.
        const GPathName machineFile(GPathName(MachineFolder(), GPathName(kDataFolderName)),
                                    GPathName(kMachineFileName));
        // OnInstall writes to this same domain, so the ports it stores land in this file and are
        // found again by ParseCommandLine in a later run.
        GPreferences::AddModule(kMachineDomain,
                                new GPrefFileModule(machineFile, GUTF8Encoding::GetInstance()), true);
        GPathName strings(ExecutableFolder(), GPathName("Resources"));
        strings.Append(GPathName("Lng"));
        GStringManager::LoadStringFolder(strings, GString("QCVS"), 10000, 26999, 5);
    }
    // Must follow the registration of the strings above, as the description is one of them.
    SetDescription(GLngString(kDescriptionID).GetText());
    // Comes last because it reads the stored ports through the preference module added above.
    ParseCommandLine();
}

GCVSApplication::~GCVSApplication()
{
    // Undoes the constructor's steps in reverse: the preferences go while the application info
    // still stands, and the framework goes last.
    if (mFoundationRuns)
    {
        GPreferences::Terminate();
        GflApplicationInfo::SetInstance(nullptr);
    }
    GBasicFramework::Terminate();
}

// Takes the stored ports as starting values and lets the options replace them. With 41600 stored,
// a run without -mp tries 41600, "-mp 41700" tries 41700, and "-mp default" goes back to
// 41500-41505. Nothing is stored here; OnInstall does that.
void GCVSApplication::ParseCommandLine()
{
    mLine.mManagePorts = ReadStoredPortList(
        GPreferences::GetString(GBuffer(kSection), GBuffer(kManagePortKey)), kDefaultManagePorts);
    mLine.mSyncPorts = ReadStoredPortList(GPreferences::GetString(GBuffer(kSection), GBuffer(kSyncPortKey)),
                                          kDefaultSyncPorts);
    ParseServerCommandLine(GetArguments(), mLine);
    // The messages of option errors appear here, ahead of the usage text that ServiceMain prints
    // because of them.
    WriteOut(mLine.mOutput);
    if (mLine.mHasSharedFolder)
        GFileSystem::SetSpecialFolder(GSpecialFolder::kMakerMachinePreferences,
                                      GPathName(mLine.mSharedFolder));
}

// Stores the merged lists, so ports given during an installation become the starting values of
// later runs. An installation without port options writes back the lists already in force.
void GCVSApplication::OnInstall()
{
    // The lists are valid port lists: the parser takes no other.
    GPreferences::SetString(kMachineDomain, GBuffer(kSection), GBuffer(kManagePortKey),
                            PortListText(mLine.mManagePorts).c_str());
    GPreferences::SetString(kMachineDomain, GBuffer(kSection), GBuffer(kSyncPortKey),
                            PortListText(mLine.mSyncPorts).c_str());
    // The installed service runs as a process of its own and reads these values from the file, so
    // they must not stay in this process's memory.
    GPreferences::FlushAll();
}

// Returns 0 after the version report, the usage text (even when a faulty option led to it) or a
// run that ended normally. Returns 1 after an exception from the chosen action or a start-up
// failure that RunServer reports through its result.
int GCVSApplication::ServiceMain()
{
    GDump::gDump << GDump::TimeStamp << " Quarlex Corvane Server starting..." << std::endl;
    GflSupportInfo::SetInstance(new GCVSSupportInfo());
    {
        // The braces end the scope object at once, so the level covers this one message.
        GDump::LevelScope level(kStartUpLevel);
        GDump::gDump << " - Support info set" << std::endl;
    }
    int status = 0;
    try
    {
        // No tools layer exists in this branch, so the report gives both SOAP servers as "Not
        // Running".
        if (mLine.mMode == GCVSCommandLine::kVersion)
        {
            GString report;
            GflSupportInfo* provider = GflSupportInfo::GetInstance();
            if (provider != nullptr)
                provider->GetSupportInfo(report, false);
            else
                report = GString("SupportInfo is not yet initialized");
            WriteOut(ToReadableUTF8(report) + "\n");
        }
        else if (mLine.mMode == GCVSCommandLine::kUsage)
        {
            WriteOut(GetServerUsageText());
        }
        else
        {
            status = RunServer();
        }
    }
    catch (const GException& exception)
    {
        WriteOut(ToReadableUTF8(exception.GetMessageText()) + "\n");
        status = 1;
    }
    catch (...)
    {
        // Nothing to show for it beyond the exit status.
        status = 1;
    }
    try
    {
        // Withdrawn only after RunServer's locals have gone, and with them the servers whose
        // requests may still ask for the report.
        GflSupportInfo::SetInstance(nullptr);
    }
    catch (...)
    {
        // The process ends now: a failing clean-up must not change its status.
    }
    return status;
}

// Waits twice: first in the run loop below while the start-up thread works, then in
// GService::ServiceMain for the rest of the run. Locals are destroyed in reverse order, so startUp
// joins its thread before tools deletes the objects that thread uses; keep the two declarations in
// this order.
int GCVSApplication::RunServer()
{
    const GPathName dataFolder(MachineFolder(), GPathName(kDataFolderName));
    GFileSystem::SetSpecialFolder(GSpecialFolder::kServerData, dataFolder);
    // Created before the check, since CheckDataFolder refuses a folder that does not exist.
    if (!GFileSystem::FolderExistsNoThrow(dataFolder))
        GFileSystem::CreateFolder(dataFolder);
    const GPathName configFile(dataFolder, GPathName("QuarlexCorvane_1.config"));
    const GPathName md5File(dataFolder, GPathName("QuarlexCorvane_1.md5cache"));
    // Before anything in the folder is read or written.
    CheckDataFolder(dataFolder, {configFile, md5File, GPathName(dataFolder, GPathName(kMachineFileName))});
    // Set before any service answers. Absent, 0 or no number: the default.
    const long long maxServedMiB =
        GPreferences::GetString(GBuffer(kSection), GBuffer(kMaxServedFileKey)).ToInt64();
    // A stored 64 becomes 64 * 1048576 = 67108864 bytes. The limit is applied in MiB, before the
    // multiplication, so that a huge stored number cannot overflow.
    SetServedFileLimit(maxServedMiB > 0 ? std::min(maxServedMiB, kHighestServedFileLimit / kMiB) * kMiB : 0);
    // Empty: the network library lies beside the executable.
    const GPathName libraryFolder;

    GCVToolsLayer tools(md5File, true, libraryFolder);
    GCVSStartUp startUp(*this, mLine.mManagePorts, mLine.mSyncPorts,
                        ToStdString(GPreferences::GetString(GBuffer(kSection), GBuffer(kAdminGroupKey)),
                                    GUTF8Encoding::GetInstance()));
    {
        GDump::LevelScope level(kStartUpLevel);
        GDump::gDump << " - Tools layer initialised" << std::endl;
        // The service sets given to the SOAP servers carry the settings manager of the moment, so
        // it must exist before the thread can start a server.
        GCVToolsLayer::CreateSettingsManager(configFile);
        GDump::gDump << " - Settings initialised" << std::endl;
        startUp.Start();
        // Turns until the start-up thread stops the loop, which it does after success and after a
        // caught failure alike.
        GetPlatform().RunLoop(GetRunMode());
        // Teardown must not begin while the start-up thread still works.
        startUp.WaitUntilDone();
        std::string failure;
        if (startUp.TakeFailure(failure))
        {
            // Leaving here also destroys the tools layer, which stops a server that had started
            // before the failure.
            WriteOut(failure + "\n");
            return 1;
        }
        GBasicFramework::SendIdleSignal();
        GBasicFramework::SendFastIdleSignal();
        // An accept loop may already have failed since its start; the exception ends the run in
        // ServiceMain.
        GCVSStartUp::RaiseServerFailures();
    }
    GDump::gDump << GDump::TimeStamp << " Quarlex Corvane Server startup complete" << std::endl;
    GService::ServiceMain();
    // A failing server ends the run through its notifier, just as a stop request would. Without
    // this second look such a failure would return 0.
    GCVSStartUp::RaiseServerFailures();
    GDump::gDump << GDump::TimeStamp << " Quarlex Corvane server received stop signal..." << std::endl;
    return 0;
}
