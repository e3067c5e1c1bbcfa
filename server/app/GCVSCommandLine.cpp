/*
 * Turns the arguments into a GCVSCommandLine and builds the usage text. ParseServerCommandLine
 * walks the arguments with one index, and each branch has to move it past what it used, or the
 * loop would not end. Errors are not thrown: they add a message to mOutput and set the mode to
 * usage while the scan goes on, so one run can report several. The port lists keep what the caller
 * put in them unless an option replaces it.
 */
#include "server/app/GCVSCommandLine.h"

#include "foundation/system/GDebugOptions.h"
#include "foundation/text/GStdStringBridge.h"
#include "foundation/text/GUTF8Encoding.h"
#include "server/net/PortList.h"

namespace
{
// IsServerOption uses this table to tell a missing value from a given one. An option handled by
// the parser but absent here would be taken as the value of the option before it.
const char* const kServerOptions[] = {
    "-h", "-v", "-mp", "-sp", "-help", "-version", "-manage_port", "-sync_port", kSharedPreferencesOption};

// Compares the whole text with case, so "-MP" does not match "-mp".
bool Is(const GString& argument, const char* option)
{
    return ToStdString(argument, GUTF8Encoding::GetInstance()) == option;
}

// The value of a port option at index, which stands on the option.
void TakePortOption(const GTable<GString>& arguments, int32_t& index, const char* defaultText,
                    GRangeList& ioList, GCVSCommandLine& ioLine)
{
    // Refers into the table, so it still names the option after index has moved on.
    const GString& option = arguments[index];
    ++index;
    // An option found in place of the value is left for the next turn. "-mp -v" reports -mp as
    // lacking its argument and then reads -v, which leaves the mode at usage.
    if (index >= arguments.GetCount() || IsServerOption(arguments[index]))
    {
        ioLine.mOutput += "Missing argument for " + ToStdString(option, GUTF8Encoding::GetInstance()) + "\n";
        ioLine.mMode = GCVSCommandLine::kUsage;
        return;
    }
    const GString& value = arguments[index];
    // Moves on before the value is judged, so a bad value is not scanned again as an option.
    ++index;
    if (Is(value, "default"))
    {
        // Replaces a list from the preferences too, which leaving the option out would keep.
        ioList = GRangeList(defaultText);
        return;
    }
    if (!ParsePortList(value, ioList))
    {
        ioLine.mOutput +=
            "Invalid port for option " + ToStdString(option, GUTF8Encoding::GetInstance()) + "\n";
        ioLine.mMode = GCVSCommandLine::kUsage;
    }
}
} // namespace

// Also handed to the debug option scanner, so both use the same test for what counts as an option.
bool IsServerOption(const GString& argument)
{
    const std::string text = ToStdString(argument, GUTF8Encoding::GetInstance());
    for (const char* option : kServerOptions)
        if (text == option)
            return true;
    return GDump::IsDebugOption(argument);
}

GRangeList ReadStoredPortList(const GString& stored, const char* defaultText)
{
    // Starts as the default and relies on ParsePortList leaving it alone when the text is invalid.
    // A bad stored text gives no message.
    GRangeList list(defaultText);
    if (!stored.IsEmpty())
        (void)ParsePortList(stored, list);
    return list;
}

void ParseServerCommandLine(const GTable<GString>& arguments, GCVSCommandLine& ioLine)
{
    // Argument 0 is by convention the program's own name.
    int32_t index = 1;
    while (index < arguments.GetCount())
    {
        const GString& argument = arguments[index];
        if (Is(argument, "-h") || Is(argument, "-help"))
        {
            ++index;
            // The first of -h and -v wins, so "-v -h" prints the version. An option error
            // overrides both: "-v -mp" ends in the usage text.
            if (ioLine.mMode == GCVSCommandLine::kRun)
                ioLine.mMode = GCVSCommandLine::kUsage;
        }
        else if (Is(argument, "-v") || Is(argument, "-version"))
        {
            ++index;
            if (ioLine.mMode == GCVSCommandLine::kRun)
                ioLine.mMode = GCVSCommandLine::kVersion;
        }
        else if (Is(argument, "-mp") || Is(argument, "-manage_port"))
        {
            TakePortOption(arguments, index, kDefaultManagePorts, ioLine.mManagePorts, ioLine);
        }
        else if (Is(argument, "-sp") || Is(argument, "-sync_port"))
        {
            TakePortOption(arguments, index, kDefaultSyncPorts, ioLine.mSyncPorts, ioLine);
        }
        else if (Is(argument, kSharedPreferencesOption))
        {
            ++index;
            // Without a folder the option has no effect, and an option that follows it is read on
            // the next turn.
            if (index < arguments.GetCount() && !IsServerOption(arguments[index]))
            {
                ioLine.mHasSharedFolder = true;
                ioLine.mSharedFolder = arguments[index];
                ++index;
            }
        }
        else
        {
            bool flag = true;
            // Only an argument the scanner declines is stepped over here; for one it accepts, the
            // loop relies on the call to move index.
            if (!GDump::ProcessDebugOption(arguments, IsServerOption, index, flag))
            {
                ++index;
                ioLine.mOutput += "\nUnsupported option: " + ToReadableUTF8(argument) + "\n";
                ioLine.mMode = GCVSCommandLine::kUsage;
            }
        }
    }
}

std::string GetServerUsageText()
{
    std::string text =
        "\n"
        "QuarlexCorvaneServer [-mp port] [-sp port] [-sa <IP address>]\n"
        "                              [-h|v|i|u]\n"
        "-h / -help                  Print this information.\n"
        "-v / -version               Print version information about this binary.\n"
        "-install                    Install (or reinstall) this binary as a service and start it.\n"
        "                            The service be installed to use the specified ports.\n"
        "                            This application will quit immediatly after starting the "
        "service.\n"
        "                            You can change the default ports by passing one of the "
        "[mp|sp|sdp]\n"
        "                            params during installation.\n"
        "-uninstall                  Quit and uninstall the currently installed service (if any).\n"
        "                            Any information saved by the service is not cleared.\n"
        "                            (used ports,user,groups,...).\n"
        "-mp / -manage_port          Specify the tcp/ip port on which the management soap server "
        "will listen.\n"
        "                            If no port is passed the port passed during the last install "
        "will be used.\n"
        "                            Use \"-mp default\" to restore the default port.\n"
        "-sp / -sync_port            Specify the tcp/ip port on which the synchronize soap server "
        "will listen.\n"
        "                            If no port is passed the port passed during the last install "
        "will be used.\n"
        "                            Use \"-sp default\" to restore the default port.\n"
        "Additional options for trouble shooting purposes: \n";
    // The dump log supplies the lines for its own options, so this text need not list them.
    text += ToStdString(GDump::GetDebugOptionsUsage(GString("")), GUTF8Encoding::GetInstance());
    return text;
}
