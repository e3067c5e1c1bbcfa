#pragma once

#include "foundation/files/GPathName.h"
#include "foundation/text/GString.h"

class GDateTime;
class GFileType;

// The one entry point to files and folders. Every operation takes absolute
// paths only: an empty or relative path throws 40068 "Invalid path" before
// anything is touched. A NoThrow twin returns false instead of throwing.
// Aliases (symbolic links) on a path are resolved unless the name says the
// operation works on the item itself.
//
// Kinds of items (selective deletion) are GFileSystemIterator::ItemKind
// values.
class GFileSystem
{
public:
    // Options of selective deletion; a folder kind's option has that kind's
    // bit.
    enum DeleteOption : int
    {
        kDescendIntoFolders = 2,
        kDescendIntoFolderAliases = 4, // deleting their targets
        kDescendIntoHiddenFolders = 8,
    };

    GFileSystem() = delete;

    static void CheckPath(const GPathName& path);

    // Existence and identity
    static bool FolderExists(const GPathName& path);
    static bool FileExists(const GPathName& path);
    static bool FolderExistsNoThrow(const GPathName& path);
    static bool FileExistsNoThrow(const GPathName& path);
    static bool IsSameFile(const GPathName& path1, const GPathName& path2);
    static bool IsSameVolume(const GPathName& path1, const GPathName& path2);
    static bool IsVolumeMounted(const GString& volumeName);
    static int GetVolumeKind(const GPathName& path, bool resolve);
    static bool IsBeingCopied(const GPathName& path);

    // Creation and deletion
    static bool CreateFile(const GPathName& path);
    // Applies the kind's extension to ioPath first when apply is set.
    static bool CreateFile(GPathName& ioPath, const GFileType* type, bool apply);
    static bool CreateFolder(const GPathName& path);
    // The number field of the template's name is the run of X after the
    // first "_X", else the first run of X; without any X, five are put before
    // the extension (files) or at the end (folders).
    static void CreateUniqueFile(const GPathName& templatePath, GPathName& outPath, const GFileType* type,
                                 bool apply);
    static void CreateUniqueFolder(const GPathName& templatePath, GPathName& outPath);
    static bool DeleteFile(const GPathName& path);
    static bool DeleteFileNoThrow(const GPathName& path);
    static bool DeleteFolder(const GPathName& path);
    static bool DeleteFolderSelective(const GPathName& folder, int kinds, int options);
    static bool DeleteFolderSelectiveNoThrow(const GPathName& folder, int kinds, int options);
    // True when nothing that was asked about remains.
    static bool DeleteFolderContents(const GPathName& folder, int kinds, int options);
    static bool DeleteFolderContentsNoThrow(const GPathName& folder, int kinds, int options);
    static void MoveToTrash(const GPathName& path);
    static bool MoveToTrashNoThrow(const GPathName& path);

    // Moving, renaming, copying
    static void MoveFile(const GPathName& file, const GPathName& folder, GPathName& outPath, bool overwrite);
    static void MoveFile(const GPathName& file, const GPathName& folder, bool overwrite);
    static void MoveFolder(const GPathName& source, const GPathName& folder, GPathName& outPath,
                           bool overwrite);
    static void RenameFile(GPathName& ioPath, const GString& newName, const GFileType* type, bool apply);
    static void RenameFolder(GPathName& ioPath, const GString& newName);
    static void CopyFile(const GPathName& source, const GPathName& destination, bool overwrite,
                         bool followLinks);
    static void CopyFileToFolder(const GPathName& source, const GPathName& folder, GPathName& outPath,
                                 bool overwrite);
    static void CopyFolder(const GPathName& source, const GPathName& parent, GPathName& outFolder,
                           bool overwrite);
    static void CopyFolderContents(const GPathName& source, const GPathName& destination, bool overwrite);
    static bool ReplaceItem(const GPathName& item, const GPathName& replacement);

    // Dates, permissions, ownership, flags
    // The creation date is the birth time where the file system records
    // one, else the modification time; it cannot be set (the call does
    // nothing). Reading a missing item throws 40278.
    static void GetCreationDate(const GPathName& path, GDateTime& outDate);
    static void SetCreationDate(const GPathName& path, const GDateTime& date);
    static void GetModificationDate(const GPathName& path, GDateTime& outDate);
    static void SetModificationDate(const GPathName& path, const GDateTime& date);
    static void CopyDates(const GPathName& from, const GPathName& to);
    static void CopyDatesRecursive(const GPathName& from, const GPathName& to);
    static void GetPermissions(const GPathName& path, int who, bool* outRead, bool* outWrite,
                               bool* outExecute);
    static void SetPermissions(const GPathName& path, int who, bool read, bool write, bool execute);
    static void GetItemPermissions(const GPathName& path, int who, bool* outRead, bool* outWrite,
                                   bool* outExecute);
    static void SetItemPermissions(const GPathName& path, int who, bool read, bool write, bool execute);
    static void CopyPermissions(const GPathName& from, const GPathName& to);
    static void CopyItemPermissions(const GPathName& from, const GPathName& to);
    static void CopyPermissionsRecursive(const GPathName& from, const GPathName& to);
    static void GetOwner(const GPathName& path, int& outUserID, int& outGroupID);
    static void SetOwner(const GPathName& path, int userID, int groupID);
    static bool IsOwnedByCurrentUser(const GPathName& path);
    static bool IsOwnedByCurrentUserNoResolve(const GPathName& path);
    static bool IsWritable(const GPathName& path);
    static void SetWritable(const GPathName& path, bool writable);
    static int GetLockState(const GPathName& path);
    static int GetItemLockState(const GPathName& path);
    static void SetLocked(const GPathName& path, bool locked);
    static void SetItemLocked(const GPathName& path, bool locked);
    static bool IsLockedOrInUse(const GPathName& path);
    static bool IsHidden(const GPathName& path);
    static void SetHidden(const GPathName& path, bool hidden);

    // Aliases, packages, kinds
    static bool IsAlias(const GPathName& path);
    static GPathName ResolvePath(const GPathName& path);
    static bool ResolveAlias(const GPathName& path, GPathName& outPath);
    static GPathName CreateAlias(const GPathName& alias, const GPathName& target, bool flag);
    static bool IsPackage(const GPathName& path);
    static bool IsFramework(const GPathName& path);
    static void GetPackageRoot(const GPathName& path, GPathName& outRoot);
    static void GetFrameworkRoot(const GPathName& path, GPathName& outRoot);
    static void GetBundleExecutable(const GPathName& bundle, GPathName& outPath);
    static GFileType* GetFileType(const GPathName& path);
    static void SetFileType(GPathName& ioPath, const GFileType* type, bool rename);

    // Well-known folders (no path check)
    static GPathName GetCurrentFolder();
    static GPathName GetHomeFolder();
    static GPathName GetDocumentsFolder();
    static GPathName GetDesktopFolder();
    static GPathName GetTrashFolder();
    static GPathName GetApplicationsFolder();
    static GPathName GetLocalApplicationSupportFolder();
    static GPathName GetUserApplicationSupportFolder();
    static GPathName GetOperatingSystemFolder();
    // The private per-user folder: $XDG_RUNTIME_DIR, else /tmp/velmora-<uid>
    // (created 0700); refused unless it is a real folder owned by the user.
    static GPathName GetTemporaryFolder();
    static GPathName GetUserPreferencesFolder();
    static GPathName GetLocalPreferencesFolder();
    static GPathName GetDebugFolder();
    static GPathName GetResourcesFolder();
    static GPathName GetApplicationPath();
    static GPathName GetMainProgramPath();

    // Special folders by GSpecialFolder number, resolved on first use and
    // cached.
    static GPathName GetSpecialFolder(int id);
    static void SetSpecialFolder(int id, const GPathName& path);
    static void RemoveSpecialFolder(int id);
    static void ClearSpecialFolders();

private:
    static GPathName ResolveSpecialFolder(int id);
    static void CreateUnique(const GPathName& templatePath, GPathName& outPath, const GFileType* type,
                             bool apply, bool folder);
};
