#pragma once

// Facts about the machine for the support report, module look-up and bundle
// versions. One object is installed for the process by the platform start
// (PLinuxSystemInfo on this platform) and removed by the platform stop. The
// object has no state; any thread may use it.

#include <cstdint>

class GPathName;
class GString;

// Memory facts; only the physical memory is filled in.
struct GMemoryInfo
{
    int32_t mReserved = 0;
    int32_t mPhysicalMemoryMB = 0;
};

class GSystemInfo
{
public:
    // Appends the hardware lines ("label<TAB>value<LF>", then an empty line).
    virtual void AppendHardwareInfo(GString& out) = 0;
    // Appends "SystemVersion: <TAB><OS version><LF>".
    virtual void AppendSystemVersion(GString& out) = 0;
    // Appends further lines (none on this platform).
    virtual void AppendExtraInfo(GString& out) = 0;
    // The file of that name in the folder; an empty path when there is no
    // file (a folder does not count).
    virtual GPathName FindModule(const GPathName& folder, const GString& name) = 0;
    // The version of the bundle at the path; empty when there is none.
    virtual GString GetBundleVersion(const GPathName& path) = 0;
    // Sets the physical memory in MiB; the record keeps its old value when
    // the system does not tell.
    virtual void GetMemoryInfo(GMemoryInfo& info) = 0;
    // Physical processor cores; 0 when unknown.
    virtual int GetProcessorCount() = 0;
    virtual ~GSystemInfo();

    // The installed object, or null.
    static GSystemInfo* GetInstance();
    // Deletes the installed object (when any) and installs the argument.
    static void SetInstance(GSystemInfo* info);
};
