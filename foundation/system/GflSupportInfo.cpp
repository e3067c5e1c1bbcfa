/*
 * Builds the support report in one GString that each step appends to. GetSupportInfo clears it and
 * runs the application and product sections, then for a full report the system and environment
 * sections. The environment section frames folder listings with start and end lines;
 * AppendFolderListing walks each tree, calling itself for subfolders and AppendFileLine for files,
 * while small helpers supply dates, sizes and permissions. In the system parts, the listings and
 * the permission text, a caught exception costs only that piece of the report. The walk reads the
 * collapsed names, collapsed paths and skipped extensions, so these belong in place before a
 * report starts.
 */
#include "foundation/system/GflSupportInfo.h"

#include <cerrno>
#include <exception>

#include "foundation/core/GDateTime.h"
#include "foundation/core/GInstanceSlot.h"
#include "foundation/errors/GException.h"
#include "foundation/files/GFile.h"
#include "foundation/files/GFileSystem.h"
#include "foundation/files/GFileSystemIterator.h"
#include "foundation/files/GSpecialFolder.h"
#include "foundation/platform/unix/PUNIXSystemException.h"
#include "foundation/prefs/GStringManager.h"
#include "foundation/platform/GProcessInfo.h"
#include "foundation/platform/GSystemInfo.h"
#include "foundation/system/GflApplicationInfo.h"
#include "foundation/text/GEncoding.h"
#include "foundation/text/GPlatformEncoding.h"

namespace
{
GInstanceSlot<GflSupportInfo> gInstance;

// Texts are made when used: a text made before the foundation starts has
// no encoding.
GString LineEnd()
{
    return GString("\n");
}
GString Blank()
{
    return GString(" ");
}
GString Tab()
{
    return GString("\t");
}

// Permission classes of the file system.
enum
{
    kOwner = 1,
    kGroup = 2,
    kOthers = 4
};

// Decimal with a "0" in front of a single digit.
GString TwoDigits(int value)
{
    GString text;
    // The lower bound keeps a zero from being put in front of a minus sign.
    if (value >= 0 && value <= 9)
        text += GString("0");
    text += GString(value);
    return text;
}

// Right-aligns a size in ten columns: 1234 has four digits and gets six blanks. A number of more
// than ten digits gets none and is written whole, so it widens its line instead of being cut.
GString PaddedSize(long long size)
{
    GString digits(size);
    GString text;
    for (int missing = 10 - digits.GetBuffer().GetLength(); missing > 0; --missing)
        text += Blank();
    text += digits;
    return text;
}
} // namespace

GflSupportInfo::GflSupportInfo()
{
    // These are names, not paths, so they match a folder at any depth of any listing.
    mCollapsedFolderNames.Append(GString("Resources"));
    mCollapsedFolderNames.Append(GString("VelmoraDebug"));
}

GflSupportInfo::~GflSupportInfo() = default;

GflSupportInfo* GflSupportInfo::GetInstance()
{
    return gInstance.Get();
}

void GflSupportInfo::SetInstance(GflSupportInfo* provider)
{
    gInstance.Set(provider);
}

void GflSupportInfo::GetSupportInfo(GString& out, bool shortReport)
{
    out = GString("");
    AppendApplicationSection(out);
    AppendProductSection(out);
    // The product section is already written at this point, so a subclass's product lines appear
    // in short reports too.
    if (shortReport)
        return;
    AppendSystemSection(out, true, true, true, true);
    AppendEnvironmentSection(out);
}

void GflSupportInfo::AppendProductSection(GString&) {}

void GflSupportInfo::AppendApplicationSection(GString& out)
{
    GString name;
    GString buildDate;
    GString version;
    // Without an installed record the three texts stay empty, and the labels are still written
    // with nothing after the tab.
    if (const GflApplicationInfo* info = GflApplicationInfo::GetInstance())
    {
        info->GetFullProductName(name);
        info->GetBuildDate(buildDate);
        info->GetFullVersionText(version);
    }
    AppendLine(out, GString("Application:"), name);
    AppendLine(out, GString("BuildDate:"), buildDate);
    AppendLine(out, GString("Version:"), version);
    AppendNewLine(out);
}

void GflSupportInfo::AppendSystemSection(GString& out, bool hardware, bool systemVersion, bool extraInfo,
                                         bool processes)
{
    GSystemInfo* system = GSystemInfo::GetInstance();
    // Each part is written to its own text first, so a failing part leaves
    // nothing half-written behind.
    auto part = [&out](auto&& write)
    {
        try
        {
            GString text;
            write(text);
            out += text;
        }
        catch (const GException&)
        {
        }
        catch (const std::exception&)
        {
        }
    };
    // Each part depends on its own flag and on its own provider being installed; without a
    // GSystemInfo the process list can still be written.
    if (hardware && system != nullptr)
        part([system](GString& text) { system->AppendHardwareInfo(text); });
    if (systemVersion && system != nullptr)
        part([system](GString& text) { system->AppendSystemVersion(text); });
    if (extraInfo && system != nullptr)
        part([system](GString& text) { system->AppendExtraInfo(text); });
    GProcessInfo* processInfo = GProcessInfo::GetInstance();
    if (processes && processInfo != nullptr)
    {
        part(
            [processInfo](GString& text)
            {
                GTable<GString> names;
                processInfo->GetProcessList(names, false);
                // An empty list leaves the text empty, so the heading does not appear without
                // names under it.
                if (names.GetCount() == 0)
                    return;
                text += GString("*** Running Processes visible for this user: *** \n");
                for (int i = 0; i < names.GetCount(); ++i)
                {
                    text += names[i];
                    text += LineEnd();
                }
                text += LineEnd();
            });
    }
}

void GflSupportInfo::AppendEnvironmentSection(GString& out)
{
    AppendLine(out, GString("Language:"), GStringManager::GetCurrentLanguage());
    // Stays empty when there is no system encoding; the "Encoding:" line is written all the same.
    GString encodingName;
    if (GEncoding* encoding = GPlatformEncoding::GetSystemEncoding())
        encodingName = GString(encoding->GetName());
    AppendLine(out, GString("Encoding:"), encodingName);

    const GTable<GString> languages = GStringManager::GetLanguages();
    out += GString("Installed Languages:");
    out += GString(languages.GetCount());
    // The count comes first, then the names: two languages A and B give "Installed Languages:2 A,
    // B" and a line end. The last name brings the line end with it, so an empty list needs the
    // separate one after the loop.
    for (int i = 0; i < languages.GetCount(); ++i)
    {
        out += Blank();
        out += languages[i];
        out += i + 1 < languages.GetCount() ? GString(",") : LineEnd();
    }
    if (languages.GetCount() == 0)
        out += LineEnd();

    struct FolderLine
    {
        const char* label;
        int id;
    };
    // The report shows the folders in the order of this table. The labels are plain C strings and
    // become GString objects only in the loop, in keeping with making texts when they are used.
    static const FolderLine kFolders[] = {
        {"GlobalSystemFolder:", -1}, {"GlobalTempFolder:", -2}, {"GlobalPreferences:", -3},
        {"UserPreferences:", -4},    {"AppPath:", -5},          {"DllPath:", -6},
        {"ResourcePath:", 11},
    };
    for (const FolderLine& line : kFolders)
        AppendPathLine(out, GString(line.label), GFileSystem::GetSpecialFolder(line.id));

    const GString prefsFolderName("Velmora Prefs Folder");
    // The listing starts at the folder that holds the executable. With a limit of 4, files are
    // listed for folders at depths 0 to 3, and a folder at depth 4 is summed up.
    AppendListingBlock(out, "*** Start Installed Module Files", "*** End Installed Module Files",
                       GFileSystem::GetSpecialFolder(GSpecialFolder::kExecutable).GetParent(), 4, false);

    GPathName systemPrefs = GFileSystem::GetSpecialFolder(GSpecialFolder::kLocalPreferences);
    // The folder name is added only when the path does not already end in it, otherwise it would
    // appear twice.
    if (!(systemPrefs.GetName() == prefsFolderName))
        systemPrefs.Append(GPathName(prefsFolderName));
    AppendListingBlock(out, "*** Start System Prefs Files", "*** End System Prefs Files", systemPrefs, 5,
                       false);

    GPathName userPrefs = GFileSystem::GetSpecialFolder(GSpecialFolder::kUserPreferences);
    // Here the name is searched for in the whole native path, so a preferences folder lying
    // somewhere below "Velmora Prefs Folder" is also used as it stands. The limit of 1 lists the
    // files of the top folder and sums up each direct subfolder that is not collapsed.
    if (userPrefs.GetNativePath().Find(prefsFolderName) < 0)
        userPrefs.Append(GPathName(prefsFolderName));
    AppendListingBlock(out, "*** Start User Prefs Files", "*** End User Prefs Files", userPrefs, 1, false);

    // Frameworks and crash-log folders belong to another system; these
    // blocks say so instead of listing a folder that cannot exist here.
    AppendAbsentBlock(out, "*** Start Frameworks", "*** End Frameworks",
                      "Not on Linux: there are no framework folders (/Library/Frameworks).");
    AppendAbsentBlock(out, "*** Start System Crashlog Files", "*** End System Crashlog Files",
                      "Not on Linux: there is no system crash-log folder (/Library/Logs/CrashReporter).");
    GPathName applicationSupport = GFileSystem::GetLocalApplicationSupportFolder();
    applicationSupport.Append(GPathName("Velmora"));
    // Passing true for the last argument means that a missing folder leaves just the start and end
    // lines.
    AppendListingBlock(out, "*** Start Velmora Application Support Files",
                       "*** End Velmora Application Support Files", applicationSupport, 3, true);
    AppendAbsentBlock(out, "*** Start User Crashlogs Files", "*** End User Crashlog Files",
                      "Not on Linux: there is no user crash-log folder (~/Library/Logs/CrashReporter).");
}

// The leading line end sets the block off from the one before with an empty line. When
// onlyWhenExisting is false the listing is attempted even for a missing folder, so that the report
// still shows which path was looked at.
void GflSupportInfo::AppendListingBlock(GString& out, const char* startLine, const char* endLine,
                                        const GPathName& folder, int depthLimit, bool onlyWhenExisting)
{
    AppendNewLine(out);
    out += GString(startLine);
    AppendNewLine(out);
    if (!onlyWhenExisting || GFileSystem::FolderExistsNoThrow(folder))
        AppendFolderListing(folder, 0, depthLimit, out);
    out += GString(endLine);
    AppendNewLine(out);
}

// Uses the same frame as AppendListingBlock, with the note in place of the listing, so that a
// reader finds every block in the report.
void GflSupportInfo::AppendAbsentBlock(GString& out, const char* startLine, const char* endLine,
                                       const char* note)
{
    AppendNewLine(out);
    out += GString(startLine);
    AppendNewLine(out);
    out += GString(note);
    AppendNewLine(out);
    out += GString(endLine);
    AppendNewLine(out);
}

void GflSupportInfo::AppendNewLine(GString& out)
{
    out += LineEnd();
}

void GflSupportInfo::AppendLine(GString& out, const GString& label, const GString& value)
{
    out += label;
    out += Tab();
    out += value;
    out += LineEnd();
}

void GflSupportInfo::AppendPathLine(GString& out, const GString& label, const GPathName& path)
{
    AppendLine(out, label, path.GetNativePath());
}

void GflSupportInfo::AppendModuleLine(GString& out, const char* moduleName)
{
    // The program module is the executable file here; modules lie beside it.
    GPathName folder = GFileSystem::GetSpecialFolder(GSpecialFolder::kExecutable);
    // When the special folder is a file rather than a folder, the search has to begin in its
    // parent.
    if (!GFileSystem::FolderExistsNoThrow(folder))
        folder = folder.GetParent();
    GPathName module;
    if (GSystemInfo* system = GSystemInfo::GetInstance())
        module = system->FindModule(folder, GString(moduleName));
    // The path is empty when the module was not found and also when no GSystemInfo is installed;
    // both end in the same line.
    if (module.GetNativePath().IsEmpty())
    {
        out += Tab();
        out += GString("DLL Not found:");
        out += Tab();
        out += GString(moduleName);
        out += LineEnd();
        return;
    }
    AppendFileInfoLine(out, module);
}

void GflSupportInfo::AppendFileInfoLine(GString& out, const GPathName& path)
{
    GDateTime modified;
    GFileSystem::GetModificationDate(path, modified);
    GString date;
    GString time;
    modified.GetDateText(date, true, GString(""), GString(""));
    modified.GetTimeText(time, true, GString(""));
    // Without a GSystemInfo the version stays empty, but its tabs are still written, so the path
    // keeps its column.
    GString version;
    if (GSystemInfo* system = GSystemInfo::GetInstance())
        version = system->GetBundleVersion(path);

    out += Tab();
    out += date;
    out += Blank();
    out += time;
    out += Tab();
    out += GString(GetFileSize(path));
    out += Tab();
    out += version;
    out += Tab();
    out += path.GetNativePath();
    out += LineEnd();
}

// A name matches wherever the folder lies, while a path matches that one folder only.
bool GflSupportInfo::IsCollapsed(const GPathName& folder) const
{
    const GString name = folder.GetName();
    for (int i = 0; i < mCollapsedFolderNames.GetCount(); ++i)
    {
        if (mCollapsedFolderNames[i] == name)
            return true;
    }
    for (int i = 0; i < mCollapsedFolderPaths.GetCount(); ++i)
    {
        if (mCollapsedFolderPaths[i] == folder)
            return true;
    }
    return false;
}

// Writes the folder's own line first, then its files, then its subfolders, each one level deeper.
// Every call has its own handlers, so a failing subfolder ends only its own listing and the parent
// goes on with the next one. A failing file line is caught here and ends the rest of this folder,
// subfolders included.
void GflSupportInfo::AppendFolderListing(const GPathName& folder, int depth, int depthLimit, GString& out)
{
    try
    {
        // The limit is a by-value parameter, so setting it to 0 affects this folder alone and its
        // siblings keep theirs. A collapsed folder at depth 0 now sits at its limit and is summed
        // up; a deeper one is past the limit and gets just its own line.
        if (IsCollapsed(folder))
            depthLimit = 0;
        // The starting folder is shown with its full path; those below it get one dash per level
        // and their name, such as "--Name" at depth 2.
        if (depth >= 1)
        {
            for (int i = 0; i < depth; ++i)
                out += GString("-");
            out += folder.GetName();
        }
        else
        {
            out += folder.GetNativePath();
        }
        out += Tab();
        out += GetPermissionsText(folder);

        if (depth == depthLimit)
        {
            // Two files of 100 and 250 bytes give " contains 2 files, size = 350". The totals are
            // 64-bit, so large folders do not overflow them.
            long long count = 0;
            long long total = 0;
            for (GFileSystemIterator it(folder, GFileSystemIterator::kFiles, 0);
                 it != GFileSystemIterator::GetEnd(); ++it)
            {
                total += GetFileSize(*it.GetCurrent());
                ++count;
            }
            if (count == 0)
            {
                out += GString(" contains no files.");
            }
            else
            {
                out += GString(" contains ");
                out += GString(count);
                out += GString(" files, size = ");
                out += GString(total);
            }
            out += LineEnd();
            return;
        }
        out += LineEnd();
        // Reached by a collapsed subfolder, whose limit was set to 0 above; in other folders the
        // depth reaches the limit first and the summary returns.
        if (depth > depthLimit)
            return;

        for (GFileSystemIterator it(folder, GFileSystemIterator::kFiles, 0);
             it != GFileSystemIterator::GetEnd(); ++it)
            AppendFileLine(*it.GetCurrent(), depth + 1, out);
        for (GFileSystemIterator it(folder, GFileSystemIterator::kFolders, 0);
             it != GFileSystemIterator::GetEnd(); ++it)
            AppendFolderListing(*it.GetCurrent(), depth + 1, depthLimit, out);
    }
    catch (const GException&)
    {
    }
    catch (const std::exception&)
    {
    }
}

void GflSupportInfo::AppendFileLine(const GPathName& file, int depth, GString& out)
{
    const GString extension = file.GetExtension();
    // The extension is checked before the date and size are read, so a skipped file costs no file
    // access here and cannot fail the listing.
    for (int i = 0; i < mSkippedExtensions.GetCount(); ++i)
    {
        if (mSkippedExtensions[i] == extension)
            return;
    }
    GDateTime modified;
    GFileSystem::GetModificationDate(file, modified);
    const long long size = GetFileSize(file);
    GString time;
    modified.GetTimeText(time, true, GString(""));

    // The line is put together separately and added in one step, so an exception while it is built
    // leaves no partial line in the report.
    GString line;
    for (int i = 0; i < depth; ++i)
        line += Blank();
    line += GetShortDateText(modified);
    line += Blank();
    line += time;
    line += Blank();
    line += GetPermissionsText(file);
    line += Blank();
    line += PaddedSize(size);
    line += Blank();
    line += file.GetName();
    line += LineEnd();
    out += line;
}

GString GflSupportInfo::GetPermissionsText(const GPathName& path)
{
    GString text;
    for (int userClass : {kOwner, kGroup, kOthers})
    {
        try
        {
            bool read = false;
            bool write = false;
            bool execute = false;
            GFileSystem::GetPermissions(path, userClass, &read, &write, &execute);
            // The three letters are collected before they join the result, so each class takes up
            // exactly three characters and the text stays nine wide.
            GString rights(read ? "r" : "_");
            rights += GString(write ? "w" : "_");
            rights += GString(execute ? "x" : "_");
            text += rights;
        }
        catch (const GException&)
        {
            text += GString("???");
        }
    }
    return text;
}

GString GflSupportInfo::GetShortDateText(const GDateTime& date)
{
    GString text = TwoDigits(date.GetDay());
    text += GString("/");
    text += TwoDigits(date.GetMonth());
    text += GString("/");
    // Only the last two digits of the year are kept: 2026 gives "26" and 2005 gives "05".
    text += TwoDigits(date.GetYear() % 100);
    return text;
}

long long GflSupportInfo::GetFileSize(const GPathName& path)
{
    // A closed file answers by path, -1 when it is missing.
    GFile file(path);
    const long long size = file.GetSize();
    // Turning the negative answer into an exception keeps it from being printed as a size or
    // subtracted from a folder's total.
    if (size < 0)
        throw PUNIXSystemException(ENOENT);
    return size;
}

void GflSupportInfo::AddCollapsedFolder(GPathName&& path)
{
    // IsCollapsed reads this table without a lock, so paths should be added before a report is
    // being built on another thread.
    mCollapsedFolderPaths.Append(std::move(path));
}
