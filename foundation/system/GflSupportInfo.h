#pragma once

// The plain-text support-information report that a user sends to support:
// who the program is, the machine and its operating system, the running
// processes, language and encoding, the important folders, and listings of
// the installed files and preference files with dates, permissions and
// sizes.
//
// Each program installs one provider for the process; the programs'
// providers are subclasses that compose their report from these operations.
// Reports may be built on any thread; the provider keeps no state between
// reports. Installing a provider must not overlap with a report being built.
//
// Sizes of listed files are read with stat, never by opening the files:
// closing a descriptor of a file drops every record lock the process holds
// on it, and the server lists its own locked files.

#include "foundation/core/GTable.h"
#include "foundation/files/GPathName.h"
#include "foundation/text/GString.h"

class GDateTime;

class GflSupportInfo
{
public:
    // Collapses folders named "Resources" and "VelmoraDebug".
    GflSupportInfo();
    // Clears the output, then writes the application section, the product
    // hook and, unless short, the system and environment sections.
    virtual void GetSupportInfo(GString& out, bool shortReport);
    virtual ~GflSupportInfo();
    // Product-specific lines; none here.
    virtual void AppendProductSection(GString& out);

    GflSupportInfo(const GflSupportInfo&) = delete;
    GflSupportInfo& operator=(const GflSupportInfo&) = delete;

    // The installed provider, or null.
    static GflSupportInfo* GetInstance();
    // Deletes the installed provider (when any) and installs the argument,
    // which the slot owns from then on; null uninstalls.
    static void SetInstance(GflSupportInfo* provider);

    // "Application:", "BuildDate:" and "Version:" lines of the installed
    // application record, then an empty line.
    static void AppendApplicationSection(GString& out);
    // The chosen parts: hardware, system version, extra lines, running
    // processes. A part that fails is left out.
    static void AppendSystemSection(GString& out, bool hardware, bool systemVersion, bool extraInfo,
                                    bool processes);
    // Language, encoding, installed languages, the special folders and the
    // listing blocks.
    void AppendEnvironmentSection(GString& out);

    static void AppendNewLine(GString& out);
    // label TAB value LF
    static void AppendLine(GString& out, const GString& label, const GString& value);
    // label TAB native path LF
    static void AppendPathLine(GString& out, const GString& label, const GPathName& path);
    // The file-information line of a module beside the program, or a
    // "DLL Not found:" line.
    static void AppendModuleLine(GString& out, const char* moduleName);
    // TAB date time TAB size TAB version TAB native path LF
    static void AppendFileInfoLine(GString& out, const GPathName& path);

    // Lists a folder: its files and, down to the depth limit, its
    // subfolders; a folder at the limit is summed up by file count and
    // size. A failure ends that folder's listing; what was written stays.
    void AppendFolderListing(const GPathName& folder, int depth, int depthLimit, GString& out);
    // depth blanks, date, time, permissions, size (10 wide), name LF;
    // nothing for a skipped extension.
    void AppendFileLine(const GPathName& file, int depth, GString& out);

    // "rwxr_x___": read, write and execute of owner, group and others;
    // "???" for a class that cannot be read.
    static GString GetPermissionsText(const GPathName& path);
    // "05/11/26" for 5 November 2026.
    static GString GetShortDateText(const GDateTime& date);
    // The size of a file in bytes, read with stat.
    static long long GetFileSize(const GPathName& path);

    // Folders at this path are not expanded in listings.
    void AddCollapsedFolder(GPathName&& path);

protected:
    GTable<GString> mCollapsedFolderNames;
    GTable<GPathName> mCollapsedFolderPaths;
    // Extensions of files left out of listings (still counted in summaries).
    GTable<GString> mSkippedExtensions;

private:
    bool IsCollapsed(const GPathName& folder) const;
    void AppendListingBlock(GString& out, const char* startLine, const char* endLine, const GPathName& folder,
                            int depthLimit, bool onlyWhenExisting);
    static void AppendAbsentBlock(GString& out, const char* startLine, const char* endLine, const char* note);
};
