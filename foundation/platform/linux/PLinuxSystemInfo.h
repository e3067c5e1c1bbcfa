#pragma once

// The system-information object of this platform: kernel, processors and
// memory from uname, /proc/cpuinfo, sysconf and sysinfo; the OS version from
// os-release. Labels of the report lines keep their established wording.

#include "foundation/platform/GSystemInfo.h"

class GBuffer;

class PLinuxSystemInfo : public GSystemInfo
{
public:
    void AppendHardwareInfo(GString& out) override;
    void AppendSystemVersion(GString& out) override;
    void AppendExtraInfo(GString& out) override;
    GPathName FindModule(const GPathName& folder, const GString& name) override;
    GString GetBundleVersion(const GPathName& path) override;
    void GetMemoryInfo(GMemoryInfo& info) override;
    int GetProcessorCount() override;
    ~PLinuxSystemInfo() override;

    // Appends label, TAB, value, suffix and a line end.
    static void AppendInfoLine(GString& out, const char* label, const GString& value,
                               const char* suffix = "");
    static void AppendInfoLine(GString& out, const char* label, long long value);
};
