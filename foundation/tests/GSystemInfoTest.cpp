// The system-information object: installed at foundation start, its report
// lines, module look-up.

#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/startup/GBasicFramework.h"
#include "foundation/files/GPathName.h"
#include "foundation/platform/linux/PLinuxPlatform.h"
#include "foundation/platform/linux/PLinuxSystemInfo.h"
#include "foundation/platform/GSystemInfo.h"
#include "foundation/text/GString.h"
#include "foundation/text/GUTF8Encoding.h"
#include "foundation/text/GStdStringBridge.h"
#include "support/ScratchFolder.h"

namespace
{
std::string Text(const GString& text)
{
    return ToStdString(text, GUTF8Encoding::GetInstance());
}

// Splits at line ends and drops them. Text after the last one is not returned but fails the check:
// for "a\nb" the result is {"a"} and start stops at 2, short of the size 3.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    // A fatal assertion would not compile here, as the function returns a value.
    EXPECT_EQ(start, text.size()) << "text does not end with a line end";
    return lines;
}

GPathName Path(const std::string& native)
{
    return GPathName::FromNativeBytes(native);
}
} // namespace

TEST(GSystemInfoTest, InstalledOnlyWhileTheFoundationRuns)
{
    // Needs a process in which no foundation is running yet, which is why each test makes its own
    // as a local.
    EXPECT_EQ(GSystemInfo::GetInstance(), nullptr);
    {
        GBasicFramework foundation;
        // The cast gives null both when nothing is installed and when the object is of another
        // class, so one check covers both.
        EXPECT_NE(dynamic_cast<PLinuxSystemInfo*>(GSystemInfo::GetInstance()), nullptr);
    }
    EXPECT_EQ(GSystemInfo::GetInstance(), nullptr);
}

TEST(GSystemInfoTest, HardwareLinesCarryLinuxFactsUnderTheReportLabels)
{
    GBasicFramework foundation;
    // The text already present shows that the report is appended, not assigned.
    GString out("before\n");
    GSystemInfo::GetInstance()->AppendHardwareInfo(out);
    std::vector<std::string> lines = Lines(Text(out));
    // One line from before, five facts and a closing blank line. Fatal, because the checks below
    // index into the list.
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0], "before");
    // The labels are fixed report text, with a blank and a tab before the value; what follows is
    // the Linux kernel version.
    EXPECT_EQ(lines[1], "Mach kernel version: \t" + PLinuxPlatform::GetKernelVersion());
    EXPECT_EQ(lines[2], "Processors physically available: \t" +
                            std::to_string(PLinuxPlatform::GetPhysicalProcessorCount()));
    EXPECT_EQ(lines[3],
              "Processors logically available: \t" + std::to_string(PLinuxPlatform::GetProcessorCount()));
    EXPECT_EQ(lines[4], "Processor type: \t" + PLinuxPlatform::GetProcessorBrandUTF8());
    // Bytes are divided by 1048576 (1024 times 1024) as integers, so a part of a megabyte is
    // dropped.
    EXPECT_EQ(lines[5],
              "Memory available: \t" + std::to_string(PLinuxPlatform::GetPhysicalMemory() / 1048576) + " MB");
    EXPECT_EQ(lines[6], "");
}

TEST(GSystemInfoTest, SystemVersionLineAndNoExtraLines)
{
    GBasicFramework foundation;
    GString out;
    GSystemInfo::GetInstance()->AppendSystemVersion(out);
    EXPECT_EQ(Text(out), "SystemVersion: \t" + PLinuxPlatform::GetOSVersionTextUTF8() + "\n");
    GString extra("x");
    // Adds nothing on this platform, not even a line end.
    GSystemInfo::GetInstance()->AppendExtraInfo(extra);
    EXPECT_EQ(Text(extra), "x");
}

TEST(GSystemInfoTest, FindModuleFindsFilesOnly)
{
    GBasicFramework foundation;
    ScratchFolder folder;
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // look-up.
    std::ofstream(folder / "libmodule.so") << "x";
    // A folder with a module's name: finding an entry is not enough, it has to be a file.
    mkdir((folder / "Sub.so").c_str(), 0700);
    GSystemInfo* info = GSystemInfo::GetInstance();
    GPathName base = Path(folder.Path());

    GPathName found = info->FindModule(base, GString("libmodule.so"));
    EXPECT_EQ(found.GetNativeBytes(), folder / "libmodule.so");
    // A miss is reported as an empty path, not as an exception.
    EXPECT_TRUE(info->FindModule(base, GString("missing.so")).IsEmpty());
    EXPECT_TRUE(info->FindModule(base, GString("Sub.so")).IsEmpty());
    EXPECT_TRUE(info->GetBundleVersion(found).IsEmpty());
}

TEST(GSystemInfoTest, MemoryAndProcessors)
{
    GBasicFramework foundation;
    GMemoryInfo memory;
    // A marker value: GetMemoryInfo must leave this field as the caller set it.
    memory.mReserved = 7;
    GSystemInfo::GetInstance()->GetMemoryInfo(memory);
    EXPECT_EQ(memory.mReserved, 7);
    EXPECT_EQ(static_cast<unsigned long long>(memory.mPhysicalMemoryMB),
              PLinuxPlatform::GetPhysicalMemory() / 1048576);
    // GetProcessorCount here means physical processors, although the platform function of the same
    // name counts logical ones.
    EXPECT_EQ(GSystemInfo::GetInstance()->GetProcessorCount(), PLinuxPlatform::GetPhysicalProcessorCount());
}
