/*
 * Builds the report as one text, top to bottom: the application, the two servers, then the
 * machine. It can be made at any stage of a run, since each part that may be absent is tested for
 * null first.
 */
#include "server/app/GCVSSupportInfo.h"

#include "foundation/files/GFileSystem.h"
#include "foundation/files/GSpecialFolder.h"
#include "foundation/platform/GSystemInfo.h"
#include "foundation/platform/linux/PLinuxssNetworkSettings.h"
#include "server/app/GCVToolsLayer.h"
#include "server/soap/GssSoapServerBase.h"

void GCVSSupportInfo::GetSupportInfo(GString& out, bool)
{
    // Assigns, so earlier content of out is lost; the later steps append.
    out = GString("******* Start Quarlex Corvane Service Info ***\n");
    AppendApplicationSection(out);
    AppendPathLine(out, GString("Executable\t"),
                   GFileSystem::GetSpecialFolder(GSpecialFolder::kApplicationBundle));

    // The layer's destructor lowers the count before it stops anything, so a report begun during
    // the teardown already says "Not Running".
    GssSoapServerBase* manage =
        GCVToolsLayer::GetInstanceCount() > 0 ? GCVToolsLayer::GetAppSoapServer() : nullptr;
    if (manage != nullptr)
    {
        AppendLine(out, GString("ManageServerPort"), GString(manage->GetPort()));
        AppendLine(out, GString("ManageServerIP"), GString("127.0.0.1"));
    }
    else
    {
        AppendLine(out, GString("ManageServer"), GString("Not Running"));
    }
    GssSoapServerBase* sync =
        GCVToolsLayer::GetInstanceCount() > 0 ? GCVToolsLayer::GetClientSoapServer() : nullptr;
    if (sync != nullptr)
        AppendLine(out, GString("SyncServerPort\t"), GString(sync->GetPort()));
    else
        AppendLine(out, GString("SyncServer"), GString("Not Running"));
    AppendNewLine(out);

    // When null, the hardware and extra parts are left out and the platform lines still appear.
    GSystemInfo* system = GSystemInfo::GetInstance();
    if (system != nullptr)
        system->AppendHardwareInfo(out);
    out += GString::FromUTF8(
        ("Platform identifier: " + PLinuxssNetworkSettings::GetProcessorArchitecture() + "\n").c_str());
    out += GString::FromUTF8(("OS Version: " + PLinuxssNetworkSettings::GetOSVersion() + "\n\n").c_str());
    if (system != nullptr)
        system->AppendExtraInfo(out);
    out += GString("******* End Quarlex Corvane Service Info ***\n");
}
