/*
 * Recognises the debug options on a command line and applies them, mostly by switching outputs of
 * gDump. ProcessDebugOption handles one option per call: it matches the argument against kOptions,
 * moves index past it, lets the branch take a value if it has one, and returns true. Arguments are
 * compared as UTF-8 text, so the UTF-8 encoding must exist before any option can be recognised.
 * The effects are process-wide and happen at once, in the order of the arguments.
 */
#include "foundation/system/GDebugOptions.h"

#include "foundation/errors/GException.h"
#include "foundation/errors/GMessageID.h"
#include "foundation/files/GFileSystem.h"
#include "foundation/files/GPathName.h"
#include "foundation/files/GSpecialFolder.h"
#include "foundation/prefs/GTrace.h"
#include "foundation/system/GDebugAssertHandler.h"
#include "foundation/system/GDumpStream.h"
#include "foundation/text/GUTF8Encoding.h"

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace GDump
{
namespace
{

// The options "-da", "-dt" and "-de" are accepted but have no line here.
const char* const kUsageLines[] = {
    "-c :show console (Windows only).",
    "-dc: Log to the console.",
    "-dd: Log to the syslogd.",
    "-df (path) : log info to file.",
    " path : Optional. The location of the output file, cross platform description.",
    "-ds : Log info to stdout.",
    "-dlog : Log info to stdlog.",
    // One line, split to fit.
    ("-dw (time) : Wait <time> in seconds as soon as this flag is encountered, to attach your debugger. "
     "Default is 30."),
    "-dl: level of information logged. Value going from 0 (minimum) to 6 (maximum) - 3 = normal level.",
    "-dsoap: Log the soap communication.",
};

// Compared as whole texts, so "-dl" and "-dlog" do not clash. A new option needs an entry here as
// well as a branch in ProcessDebugOption, which turns away whatever is not listed.
const char* const kOptions[] = {"-c",  "-da",   "-dt", "-dc", "-dd", "-df",
                                "-ds", "-dlog", "-dw", "-dl", "-de", "-dsoap"};

std::string ToUTF8(const GString& text)
{
    // Without a UTF-8 instance every text becomes empty, and an empty text matches no option.
    GEncoding* utf8 = GUTF8Encoding::GetInstance();
    if (utf8 == nullptr || text.IsEmpty())
        return std::string();
    GBuffer bytes;
    text.GetBytes(bytes, utf8);
    return std::string(bytes.GetData(), static_cast<size_t>(bytes.GetLength()));
}

// The C library's rule: leading digits, else 0.
long ToNumber(const GString& text)
{
    // "12abc" gives 12, "abc" gives 0 and "-5" gives -5; a number too large for long is clamped to
    // its limit.
    return std::strtol(ToUTF8(text).c_str(), nullptr, 10);
}

// "-dt": the trace settings own the reporter; without them nothing happens.
void InstallAssertHandler()
{
    if (GTrace* trace = GTrace::GetInstance())
        trace->SetAssertHandler(new GDebugAssertHandler);
}

// The file that "-df" names, or the default "Dump/QXDumpfile.log" in the
// private temporary folder. A folder that cannot be made switches the file
// output off again.
void UseDumpFile(const GString* given)
{
    // The catch below takes back only this flag; other outputs that are on stay on.
    gDump.SetFileOutput(true);
    try
    {
        GPathName path;
        if (given != nullptr)
        {
            path = GPathName(*given);
        }
        else
        {
            path = GFileSystem::GetSpecialFolder(GSpecialFolder::kTemporary);
            // Thrown only to reach the catch below, so a missing temporary folder ends like a
            // folder that cannot be made.
            if (path.IsEmpty())
                throw GException(GMessageID::kInvalidPath);
            path.Append(GPathName("Dump"));
            path.Append(GPathName("QXDumpfile.log"));
        }
        gDump.SetFilePath(path);
        // For a relative path no folder is made; the path is used as it stands.
        if (path.IsAbsolute())
        {
            const GPathName parent = path.GetParent();
            if (!GFileSystem::FolderExistsNoThrow(parent))
                GFileSystem::CreateFolder(parent);
        }
    }
    catch (const GException&)
    {
        gDump.SetFileOutput(false);
    }
}
} // namespace

GString GetDebugOptionsUsage(const GString& indent)
{
    const std::string prefix = ToUTF8(indent);
    std::string usage;
    for (const char* line : kUsageLines)
        usage += prefix + line + "\n";
    return GString::FromUTF8(usage.data(), static_cast<int>(usage.size()));
}

bool IsDebugOption(const GString& argument)
{
    const std::string text = ToUTF8(argument);
    for (const char* option : kOptions)
    {
        if (text == option)
            return true;
    }
    return false;
}

bool ProcessDebugOption(const GTable<GString>& arguments,
                        const std::function<bool(const GString&)>& isProgramOption, int32_t& index,
                        bool& flag)
{
    // The range tests come first because IsDebugOption reads arguments[index].
    if (index < 0 || index >= arguments.GetCount() || !IsDebugOption(arguments[index]))
        return false;
    const std::string option = ToUTF8(arguments[index]);
    // Done before takeValue runs, which looks at index as the next argument. With "-dl" at 2 and
    // "5" at 3, index ends at 4; with "-ds" at 3 instead, it ends at 3 and the level stays as it
    // was.
    ++index;

    // The next argument, when there is one and it is a value, not an option.
    auto takeValue = [&]() -> const GString*
    {
        if (index >= arguments.GetCount())
            return nullptr;
        const GString& next = arguments[index];
        // isProgramOption may be empty, and calling an empty std::function throws. Then only the
        // debug options are kept from being taken as a value.
        if (IsDebugOption(next) || (isProgramOption && isProgramOption(next)))
            return nullptr;
        ++index;
        return &next;
    };

    if (option == "-c")
    {
        // Switches no output on; it only reports through flag.
        flag = false;
    }
    else if (option == "-dt")
    {
        InstallAssertHandler();
    }
    else if (option == "-dc")
    {
        gDump.SetConsoleOutput(true);
        flag = false;
    }
    else if (option == "-dd")
    {
        gDump.SetSyslogOutput(true);
    }
    else if (option == "-de")
    {
        gDump.SetDeFlag(true);
    }
    else if (option == "-df")
    {
        UseDumpFile(takeValue());
    }
    else if (option == "-ds")
    {
        gDump.SetStdoutOutput(true);
        flag = false;
    }
    else if (option == "-dlog")
    {
        gDump.SetClogOutput(true);
    }
    else if (option == "-dw")
    {
        const GString* value = takeValue();
        // "-dw" alone waits 30 seconds and "-dw 5" waits 5. A value that is not a number reads as
        // 0 and does not wait. The sleep blocks the calling thread.
        const long seconds = value != nullptr ? ToNumber(*value) : 30;
        if (seconds >= 1)
            std::this_thread::sleep_for(std::chrono::seconds(seconds));
    }
    else if (option == "-dl")
    {
        if (const GString* value = takeValue())
        {
            const long level = ToNumber(*value);
            // Levels 0 to 6 are kept and others become 3, so "9" gives 3. Text without a number
            // reads as 0 and selects level 0.
            gDump.SetDumpLevel(level >= 0 && level <= 6 ? static_cast<int32_t>(level) : 3);
        }
    }
    else if (option == "-dsoap")
    {
        gDump.SetSoapFlag(true);
    }
    // "-da" does nothing.
    return true;
}
} // namespace GDump
