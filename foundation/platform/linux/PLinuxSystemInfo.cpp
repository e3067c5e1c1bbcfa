/*
 * Builds the tab-separated lines of the system report and answers single questions about
 * processors, memory and modules, taking its figures from PLinuxPlatform on each call. The
 * hardware, memory and processor-count methods catch every exception, so a failed query shortens
 * the report or leaves a value out without reaching the caller; the version methods let exceptions
 * through. No state is kept between calls.
 */
#include "foundation/platform/linux/PLinuxSystemInfo.h"

#include <sys/stat.h>

#include <string>

#include "foundation/errors/GException.h"
#include "foundation/files/GPathName.h"
#include "foundation/platform/linux/PLinuxPlatform.h"
#include "foundation/text/GString.h"

PLinuxSystemInfo::~PLinuxSystemInfo() = default;

void PLinuxSystemInfo::AppendInfoLine(GString& out, const char* label, const GString& value,
                                      const char* suffix)
{
    out += GString(label);
    out += GString("\t");
    out += value;
    out += GString(suffix);
    out += GString("\n");
}

void PLinuxSystemInfo::AppendInfoLine(GString& out, const char* label, long long value)
{
    AppendInfoLine(out, label, GString(value));
}

void PLinuxSystemInfo::AppendHardwareInfo(GString& out)
{
    // Lines appended before a failure stay in out, and the failure text follows them.
    try
    {
        AppendInfoLine(
            out, "Mach kernel version: ", GString::FromUTF8(PLinuxPlatform::GetKernelVersion().c_str()));
        AppendInfoLine(out, "Processors physically available: ", PLinuxPlatform::GetPhysicalProcessorCount());
        AppendInfoLine(out, "Processors logically available: ", PLinuxPlatform::GetProcessorCount());
        AppendInfoLine(out, "Processor type: ", PLinuxPlatform::GetProcessorBrand());
        // The division gives whole units of 1048576 bytes: 8589934592 bytes print as 8192 MB.
        AppendInfoLine(out, "Memory available: ",
                       GString(static_cast<long long>(PLinuxPlatform::GetPhysicalMemory() / 1048576)), " MB");
        out += GString("\n");
    }
    catch (...)
    {
        out += GString(" Unable to get processor info...\n");
    }
}

void PLinuxSystemInfo::AppendSystemVersion(GString& out)
{
    AppendInfoLine(out, "SystemVersion: ", PLinuxPlatform::GetOSVersionText());
}

void PLinuxSystemInfo::AppendExtraInfo(GString&) {}

GPathName PLinuxSystemInfo::FindModule(const GPathName& folder, const GString& name)
{
    GPathName joined(folder, GPathName(name));
    struct stat info;
    // stat follows links, so a link to a file is accepted; a folder of that name or a missing
    // entry gives an empty path.
    if (::stat(joined.GetNativeBytes().c_str(), &info) == 0 && !S_ISDIR(info.st_mode))
        return joined;
    return GPathName();
}

GString PLinuxSystemInfo::GetBundleVersion(const GPathName& path)
{
    return PLinuxPlatform::GetBundleShortVersion(path);
}

void PLinuxSystemInfo::GetMemoryInfo(GMemoryInfo& info)
{
    try
    {
        unsigned long long bytes = PLinuxPlatform::GetPhysicalMemory();
        // Zero counts as unknown; the field then keeps what the caller put there, as it does after
        // an exception.
        if (bytes != 0)
            info.mPhysicalMemoryMB = static_cast<int32_t>(bytes / 1048576);
    }
    catch (...)
    {
    }
}

int PLinuxSystemInfo::GetProcessorCount()
{
    try
    {
        // Physical processors, not logical ones; an exception turns into a count of 0.
        return PLinuxPlatform::GetPhysicalProcessorCount();
    }
    catch (...)
    {
        return 0;
    }
}
