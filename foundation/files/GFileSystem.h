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

    static void CheckPath(const GPathName& inPath);

    // Existence and identity
    static bool FolderExists(const GPathName& inPath);
    static bool FileExists(const GPathName& inPath);
    static bool FolderExistsNoThrow(const GPathName& inPath);
    static bool FileExistsNoThrow(const GPathName& inPath);
    static bool IsSameFile(const GPathName& inPath1, const GPathName& inPath2);
    static bool IsSameVolume(const GPathName& inPath1, const GPathName& inPath2);
    static bool IsVolumeMounted(const GString& inVolumeName);
    static int GetVolumeKind(const GPathName& inPath, bool inResolve);
    static bool IsBeingCopied(const GPathName& inPath);

    // Creation and deletion
    static bool CreateFile(const GPathName& inPath);
    // Applies the kind's extension to ioPath first when inApply is set.
    static bool CreateFile(GPathName& ioPath, const GFileType* inType, bool inApply);
    static bool CreateFolder(const GPathName& inPath);
    // The number field of the template's name is the run of X after the
    // first "_X", else the first run of X; without any X, five are put before
    // the extension (files) or at the end (folders).
    static void CreateUniqueFile(const GPathName& inTemplate, GPathName& outPath, const GFileType* inType,
                                 bool inApply);
    static void CreateUniqueFolder(const GPathName& inTemplate, GPathName& outPath);
    static bool DeleteFile(const GPathName& inPath);
    static bool DeleteFileNoThrow(const GPathName& inPath);
    static bool DeleteFolder(const GPathName& inPath);
    static bool DeleteFolderSelective(const GPathName& inFolder, int inKinds, int inOptions);
    static bool DeleteFolderSelectiveNoThrow(const GPathName& inFolder, int inKinds, int inOptions);
    // True when nothing that was asked about remains.
    static bool DeleteFolderContents(const GPathName& inFolder, int inKinds, int inOptions);
    static bool DeleteFolderContentsNoThrow(const GPathName& inFolder, int inKinds, int inOptions);
    static void MoveToTrash(const GPathName& inPath);
    static bool MoveToTrashNoThrow(const GPathName& inPath);

    // Moving, renaming, copying
    static void MoveFile(const GPathName& inFile, const GPathName& inFolder, GPathName& outPath,
                         bool inOverwrite);
    static void MoveFile(const GPathName& inFile, const GPathName& inFolder, bool inOverwrite);
    static void MoveFolder(const GPathName& inSource, const GPathName& inFolder, GPathName& outPath,
                           bool inOverwrite);
    static void RenameFile(GPathName& ioPath, const GString& inNewName, const GFileType* inType,
                           bool inApply);
    static void RenameFolder(GPathName& ioPath, const GString& inNewName);
    static void CopyFile(const GPathName& inSource, const GPathName& inDestination, bool inOverwrite,
                         bool inFollowLinks);
    static void CopyFileToFolder(const GPathName& inSource, const GPathName& inFolder, GPathName& outPath,
                                 bool inOverwrite);
    static void CopyFolder(const GPathName& inSource, const GPathName& inParent, GPathName& outFolder,
                           bool inOverwrite);
    static void CopyFolderContents(const GPathName& inSource, const GPathName& inDestination,
                                   bool inOverwrite);
    static bool ReplaceItem(const GPathName& inItem, const GPathName& inReplacement);

    // Dates, permissions, ownership, flags
    // The creation date is the birth time where the file system records
    // one, else the modification time; it cannot be set (the call does
    // nothing). Reading a missing item throws 40278.
    static void GetCreationDate(const GPathName& inPath, GDateTime& outDate);
    static void SetCreationDate(const GPathName& inPath, const GDateTime& inDate);
    static void GetModificationDate(const GPathName& inPath, GDateTime& outDate);
    static void SetModificationDate(const GPathName& inPath, const GDateTime& inDate);
    static void CopyDates(const GPathName& inFrom, const GPathName& inTo);
    static void CopyDatesRecursive(const GPathName& inFrom, const GPathName& inTo);
    static void GetPermissions(const GPathName& inPath, int inWho, bool* outRead, bool* outWrite,
                               bool* outExecute);
    static void SetPermissions(const GPathName& inPath, int inWho, bool inRead, bool inWrite, bool inExecute);
    static void GetItemPermissions(const GPathName& inPath, int inWho, bool* outRead, bool* outWrite,
                                   bool* outExecute);
    static void SetItemPermissions(const GPathName& inPath, int inWho, bool inRead, bool inWrite,
                                   bool inExecute);
    static void CopyPermissions(const GPathName& inFrom, const GPathName& inTo);
    static void CopyItemPermissions(const GPathName& inFrom, const GPathName& inTo);
    static void CopyPermissionsRecursive(const GPathName& inFrom, const GPathName& inTo);
    static void GetOwner(const GPathName& inPath, int& outUserID, int& outGroupID);
    static void SetOwner(const GPathName& inPath, int inUserID, int inGroupID);
    static bool IsOwnedByCurrentUser(const GPathName& inPath);
    static bool IsOwnedByCurrentUserNoResolve(const GPathName& inPath);
    static bool IsWritable(const GPathName& inPath);
    static void SetWritable(const GPathName& inPath, bool inWritable);
    static int GetLockState(const GPathName& inPath);
    static int GetItemLockState(const GPathName& inPath);
    static void SetLocked(const GPathName& inPath, bool inLocked);
    static void SetItemLocked(const GPathName& inPath, bool inLocked);
    static bool IsLockedOrInUse(const GPathName& inPath);
    static bool IsHidden(const GPathName& inPath);
    static void SetHidden(const GPathName& inPath, bool inHidden);

    // Aliases, packages, kinds
    static bool IsAlias(const GPathName& inPath);
    static GPathName ResolvePath(const GPathName& inPath);
    static bool ResolveAlias(const GPathName& inPath, GPathName& outPath);
    static GPathName CreateAlias(const GPathName& inAlias, const GPathName& inTarget, bool inFlag);
    static bool IsPackage(const GPathName& inPath);
    static bool IsFramework(const GPathName& inPath);
    static void GetPackageRoot(const GPathName& inPath, GPathName& outRoot);
    static void GetFrameworkRoot(const GPathName& inPath, GPathName& outRoot);
    static void GetBundleExecutable(const GPathName& inBundle, GPathName& outPath);
    static GFileType* GetFileType(const GPathName& inPath);
    static void SetFileType(GPathName& ioPath, const GFileType* inType, bool inRename);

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
    static GPathName GetSpecialFolder(int inID);
    static void SetSpecialFolder(int inID, const GPathName& inPath);
    static void RemoveSpecialFolder(int inID);
    static void ClearSpecialFolders();

private:
    static GPathName ResolveSpecialFolder(int inID);
    static void CreateUnique(const GPathName& inTemplate, GPathName& outPath, const GFileType* inType,
                             bool inApply, bool inFolder);
};
