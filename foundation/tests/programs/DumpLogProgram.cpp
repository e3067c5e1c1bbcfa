// A small program that logs the way both programs do: it takes the debug
// options from its command line, reports any other argument, and writes a
// line at the normal level and lines at the detail levels 5 and 6.

#include "foundation/startup/GBasicFramework.h"
#include "foundation/files/GCommandArgs.h"
#include "foundation/system/GDebugOptions.h"
#include "foundation/system/GDumpStream.h"

#include <cstdio>

int main(int argc, char** argv)
{
    GBasicFramework framework;
    GCommandArgs command(argc, argv);
    const GTable<GString>& arguments = command.GetArguments();
    bool console = true;
    int unknown = 0;
    for (int32_t index = 1; index < arguments.GetCount();)
    {
        if (GDump::ProcessDebugOption(arguments, nullptr, index, console))
            continue;
        ++unknown;
        ++index;
    }
    using GDump::gDump;
    gDump << GDump::TimeStamp << " started with " << unknown << " other arguments" << std::endl;
    {
        GDump::LevelScope detail(5);
        gDump << GDump::TimeStamp << " detail" << std::endl;
    }
    {
        GDump::LevelScope detail(6);
        gDump << GDump::TimeStamp << " more detail" << std::endl;
    }
    std::fflush(stdout);
    return 0;
}
