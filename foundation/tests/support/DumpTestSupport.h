#pragma once

// Puts the process-wide dump stream back to its state at process start, and
// reads files that the dump stream wrote.

#include "foundation/files/GPathName.h"
#include "foundation/system/GDumpStream.h"

#include <fstream>
#include <sstream>
#include <string>

namespace dumptest
{
inline void ResetDump()
{
    using GDump::gDump;
    gDump.SetStdoutOutput(false);
    gDump.SetSyslogOutput(false);
    gDump.SetFileOutput(false);
    gDump.SetConsoleOutput(false);
    gDump.SetClogOutput(false);
    gDump.SetDeFlag(false);
    gDump.SetSoapFlag(false);
    gDump.SetDumpLevel(3);
    gDump.SetMessageLevel(3);
    gDump.SetFilePath(GPathName());
}

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs a dump test with a clean stream and leaves a clean stream behind.
class DumpScope
{
public:
    DumpScope() { ResetDump(); }
    ~DumpScope() { ResetDump(); }
    DumpScope(const DumpScope&) = delete;
    DumpScope& operator=(const DumpScope&) = delete;
};
} // namespace dumptest
