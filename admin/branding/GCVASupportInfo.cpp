/*
 * Builds the report in a fixed order: the library's short part, the system and environment
 * sections for a full report, and last the server's part. The callable given at construction asks
 * the server, and ServerPartText turns success or failure into text.
 */
#include "admin/branding/GCVASupportInfo.h"

#include "foundation/system/GssNetworkSettings.h"

GCVASupportInfo::GCVASupportInfo(ServerCall serverCall) : mServerCall(std::move(serverCall)) {}

void GCVASupportInfo::GetSupportInfo(GString& out, bool shortReport)
{
    // Asks for the short form even in a full report, as the longer sections are picked below.
    GflSupportInfo::GetSupportInfo(out, true);
    if (!shortReport)
    {
        AppendSystemSection(out, true, false, false, false);
        out += GString("Platform identifier: ") +
               GString(GssNetworkSettings::GetProcessorArchitecture().c_str()) + GString("\n");
        out +=
            GString("OS Version: ") + GString(GssNetworkSettings::GetOSVersion().c_str()) + GString("\n\n");
        AppendSystemSection(out, false, false, true, true);
        AppendEnvironmentSection(out);
    }
    const GCVAServerSupportInfo answer = mServerCall ? mServerCall() : GCVAServerSupportInfo();
    out += GString("\n\n") + ServerPartText(answer);
}

GString GCVASupportInfo::ServerPartText(const GCVAServerSupportInfo& answer)
{
    // Success is tested first, so an error text counts only for a failed call.
    if (answer.mWentThrough)
        return answer.mText.IsEmpty() ? GString("Empty support info retrieved from the service")
                                      : answer.mText;
    if (answer.mError.IsEmpty())
        return GString("Error while retrieving support info: connection failed.");
    return GString("Error while retrieving support info: ") + answer.mError.GetText();
}
