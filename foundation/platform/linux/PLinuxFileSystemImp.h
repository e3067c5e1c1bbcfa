#pragma once

#include <cstdint>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "foundation/files/GPathName.h"
#include "foundation/platform/linux/PLinuxListingEntry.h"

class GDateTime;
template <class T> class GTable;

// The Linux work behind the file-system front end. Paths are absolute; each
// operation that takes a path opens an exception context for it.
//
// Errors keep the classic status numbering: low-level steps produce a 16-bit
// status (0 success, negative error) that ThrowStatusError turns into a
// message ID of the 40000 range. Failed system calls go through one table
// from errno to those statuses; an errno the table does not know raises
// PUNIXSystemException with the system's text.
//
// Aliases are symbolic links. The locked flag is the user extended attribute
// "user.velmora.locked". New files get mode 0600 and new folders 0700; the
// mode of an item that exists already is left alone.
class PLinuxFileSystemImp
{
public:
    // --- Statuses and errors
    static void ThrowStatusError(int16_t status);
    // The status for an error number, or 0 when the table has none.
    static int16_t StatusForErrno(int error);
    // The mapped status error, or PUNIXSystemException for other numbers.
    [[noreturn]] static void ThrowErrno(int error);

    // Message 40068 for an empty or relative path: the file system works on
    // absolute paths only.
    static void CheckAbsolute(const GPathName& path);

    // --- Items
    static bool FolderExists(const GPathName& path);
    static bool FileExists(const GPathName& path);
    // False, not an exception, for a path that is not absolute or cannot be
    // examined.
    static bool FolderExistsNoThrow(const GPathName& path);
    static bool FileExistsNoThrow(const GPathName& path);
    static GPathName ResolvePath(const GPathName& path);
    static bool ResolveAlias(const GPathName& path, GPathName& resolved);
    // The resolver itself, without exceptions. Links are followed component
    // by component; more than 40 of them, or a loop, stop the walk with -43.
    static int16_t ResolvePathStatus(const GPathName& path, GPathName& resolved, bool& aliasMet);
    static bool CreateFile(const GPathName& path);
    static bool CreateFolder(const GPathName& path);
    static bool EnsureParentFolder(const GPathName& path);
    static bool DeleteFile(const GPathName& path);
    static bool DeleteFolder(const GPathName& path);
    static bool UnlinkFile(const GPathName& path, GPathName& unlinked);
    // Whether anything is at the path itself, a dangling link too.
    static bool ItemExists(const GPathName& path);
    // Removes the item and, for a folder, all below it; links are removed,
    // never followed. Nothing at the path is no error.
    static void RemoveItemTree(const GPathName& path);
    // Moves the item into the user's trash (freedesktop layout); the path
    // inside the trash is given back when asked for.
    static void MoveToTrash(const GPathName& path, GPathName* trashedPath = nullptr);
    static void RenameFile(GPathName& path, const GString& newName);
    static void RenameFolder(GPathName& path, const GString& newName);
    static void MoveFile(const GPathName& source, const GPathName& folder, GPathName& destination,
                         bool overwrite);
    static void MoveFile(const GPathName& source, const GPathName& folder, bool overwrite);
    static void MoveFolder(const GPathName& source, const GPathName& folder, GPathName& destination,
                           bool overwrite);
    static void CopyFileToFolder(const GPathName& source, const GPathName& folder, GPathName& destination,
                                 bool overwrite, bool resolveSource);
    static void CopyFile(const GPathName& source, const GPathName& destination, bool overwrite,
                         bool followLinks);
    static bool ReplaceItem(const GPathName& item, const GPathName& replacement);
    static bool IsAlias(const GPathName& path);
    static void CreateAlias(const GPathName& alias, const GPathName& target);
    static void CreateSymbolicLink(const GPathName& link, const GPathName& target);
    static GPathName GetLinkTarget(const GPathName& path);
    static void ReadSymbolicLink(const GPathName& path, GPathName& target);
    static bool ListFolder(const GPathName& folder, GTable<PLinuxListingEntry>& entries);
    // True when the path, links resolved, is the folder itself or lies below
    // it; the path's last component need not exist yet. Copies and moves use
    // it to refuse putting a folder inside itself.
    static bool IsInsideItem(const GPathName& path, const GPathName& folder);

    // --- Attributes
    static int GetLockState(const GPathName& path);
    static int GetItemLockState(const GPathName& path);
    static void SetLocked(const GPathName& path, bool locked);
    static void SetItemLocked(const GPathName& path, bool locked);
    static bool IsLockedOrInUse(const GPathName& path);
    static bool IsInUse(const GPathName& path);
    static bool IsWritable(const GPathName& path);
    static void SetWritable(const GPathName& path, bool writable);
    static void GetPermissions(const GPathName& path, int userClass, bool* read, bool* write, bool* execute);
    static void GetItemPermissions(const GPathName& path, int userClass, bool* read, bool* write,
                                   bool* execute);
    static void SetPermissions(const GPathName& path, int userClasses, bool read, bool write, bool execute);
    static void SetItemPermissions(const GPathName& path, int userClasses, bool read, bool write,
                                   bool execute);
    static void CopyPermissions(const GPathName& source, const GPathName& destination);
    static void CopyItemPermissions(const GPathName& source, const GPathName& destination);
    static void GetOwner(const GPathName& path, int& userID, int& groupID);
    static void SetOwner(const GPathName& path, int userID, int groupID);
    static bool IsOwnedByCurrentUser(const GPathName& path);
    static bool IsOwnedByCurrentUserNoResolve(const GPathName& path);
    static bool IsHidden(const GPathName& path);
    static void SetHidden(const GPathName& path, bool hidden);
    // The birth time where the file system records one, else the
    // modification time; 40278 for an item that is not there. Linux keeps
    // the birth time itself, so setting it does nothing.
    static void GetCreationDate(const GPathName& path, GDateTime& date);
    static void GetModificationDate(const GPathName& path, GDateTime& date);
    static void SetCreationDate(const GPathName& path, const GDateTime& date);
    static void SetModificationDate(const GPathName& path, const GDateTime& date);
    static void GetHFSCodes(const GPathName& path, uint32_t& creator, uint32_t& type);
    static void SetHFSCodes(const GPathName& path, uint32_t creator, uint32_t type);
    static bool IsBeingCopied(const GPathName& path);
    static void CopyFinderInfo(const GPathName& source, const GPathName& destination);
    static bool IsSameFile(const GPathName& first, const GPathName& second);
    static int GetAccessClass(int userClasses, const struct stat& status);

    // --- Packages, program paths, system folders, volumes
    static bool IsPackage(const GPathName& path);
    static bool IsFramework(const GPathName& path);
    static void GetPackageRoot(const GPathName& path, GPathName& root);
    static void GetFrameworkRoot(const GPathName& path, GPathName& root);
    static void GetApplicationPath(GPathName& path);
    static void GetMainProgramPath(GPathName& path);
    static void GetBundleExecutable(const GPathName& bundle, GPathName& executable);
    static void GetResourcesFolder(GPathName& folder);
    static void GetSystemFolder(int domain, int kind, GPathName& folder, bool create);
    static void GetTemporaryFolder(GPathName& folder);
    static void GetDebugFolder(GPathName& folder);
    static void GetCurrentFolder(GPathName& folder);
    static void GetProcessExecutablePath(GPathName& path);
    static int GetVolumeKind(const GPathName& path, bool resolve);
    static bool IsSameVolume(const GPathName& first, const GPathName& second);
    static bool FindVolumeByName(const GString& name, GString& mountPoint);
    static bool IsVolumeMounted(const GString& name);
    static bool GetVolumeName(const GPathName& path, GString& name);
    static GString GetVolumeRemountURL(const GPathName& path);
    static GTable<GString> GetMountedVolumeURLs();

    // What GetLockState answers.
    enum LockState : int
    {
        kWritable = 1,
        kLocked = 2,
        kReadOnlyVolume = 4,
    };

    // The system-folder kinds of GetSystemFolder.
    enum
    {
        kHomeFolder = 1,
        kDocumentsFolder = 2,
        kApplicationsFolder = 3,
        kLibraryFolder = 4,
        kApplicationSupportFolder = 5,
        kAdministrationFolder = 6,
        kTemporaryFolder = 7,
        kDesktopFolder = 8,
        kTrashFolder = 9
    };
    enum
    {
        kUserDomain = 1,
        kLocalDomain = 2
    };

    // --- Helpers shared by the parts of this class
    // The bytes to hand to the system; 40004 when the path has none.
    static std::string NativeOf(const GPathName& path);
    static bool ReadLockedFlag(const std::string& native, bool followLinks);
    static void WriteLockedFlag(const std::string& native, bool locked, bool followLinks);

private:
    // What resolving a path's links found: the status, the path reached, and
    // whether a link, or a loop of links, was met on the way.
    struct Resolution
    {
        int16_t mStatus = 0;
        std::string mPath;
        bool mAliasMet = false;
        bool mLoop = false;
    };

    static int16_t Resolve(const std::string& path, std::string& resolved, bool& aliasMet, bool& loop);
    static Resolution ResolveItem(const GPathName& path);
    static GPathName ReadyFolder(const GPathName& folder, std::vector<std::string>* made = nullptr);
    static bool MakeFolder(const GPathName& path, std::vector<std::string>& made);
    static void RemoveItem(const GPathName& path, bool& removed);
    static void ClearFileTarget(const GPathName& target, bool overwrite);
    static void CopyItem(const std::string& source, const std::string& destination);
    static void RemoveTree(const std::string& path);
    static void RenameItem(GPathName& path, const GString& newName, bool folder);
    static GPathName MoveTarget(const GPathName& source, const GPathName& folder, bool overwrite);
    static void MoveItem(const GPathName& source, const GPathName& folder, GPathName& destination,
                         bool overwrite, bool isFolder);
    // Where a rename cannot move the item: a copy, then the source's removal.
    static void MoveFileByCopy(const GPathName& source, const GPathName& folder, bool overwrite,
                               const std::string& to);
    static void MoveFolderByCopy(const std::string& from, const std::string& to);
    [[noreturn]] static void RethrowAfterFailedMove(bool locked, const std::string& source);
};
