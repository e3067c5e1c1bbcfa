#include "foundation/files/GFileSystem.h"

#include <cstdlib>
#include <ctime>
#include <random>
#include <utility>

#include "foundation/core/GDateTime.h"
#include "foundation/core/GHashTable.h"
#include "foundation/core/GTable.h"
#include "foundation/errors/GExceptionContextScope.h"
#include "foundation/errors/GMessageID.h"
#include "foundation/errors/GSimpleException.h"
#include "foundation/files/GFileSystemIterator.h"
#include "foundation/files/GFileType.h"
#include "foundation/platform/linux/PLinuxFileSystemImp.h"

using Imp = PLinuxFileSystemImp;

namespace
{

// Unique-name counters; -1 until first seeded.
int sFileCounter = -1;
int sFolderCounter = -1;

bool IsAbsolutePath(const GPathName& path)
{
    return !path.IsEmpty() && !path.IsRelative();
}

// Every operation checks its path first, then asks the platform.
template <typename Result, typename... Parameters, typename... Arguments>
Result Checked(Result (*operation)(const GPathName&, Parameters...), const GPathName& path,
               Arguments&&... arguments)
{
    GFileSystem::CheckPath(path);
    return operation(path, std::forward<Arguments>(arguments)...);
}

template <typename Result, typename... Parameters, typename... Arguments>
Result CheckedPair(Result (*operation)(const GPathName&, const GPathName&, Parameters...),
                   const GPathName& first, const GPathName& second, Arguments&&... arguments)
{
    GFileSystem::CheckPath(first);
    GFileSystem::CheckPath(second);
    return operation(first, second, std::forward<Arguments>(arguments)...);
}

// The NoThrow twin of an operation: false for a path that is not absolute
// and for any failure.
template <typename Operation> bool NoThrow(const GPathName& path, Operation&& operation)
{
    if (!IsAbsolutePath(path))
        return false;
    try
    {
        return operation();
    }
    catch (const GException&)
    {
        return false;
    }
}

// A folder the platform names.
GPathName Filled(void (*fill)(GPathName&))
{
    GPathName path;
    fill(path);
    return path;
}

GPathName SystemFolder(int domain, int kind)
{
    GPathName path;
    Imp::GetSystemFolder(domain, kind, path, true);
    return path;
}

} // namespace

void GFileSystem::CheckPath(const GPathName& inPath)
{
    if (!IsAbsolutePath(inPath))
        throw GSimpleException(GMessageID::kInvalidPath);
}

// ---- Existence and identity ----

bool GFileSystem::FolderExists(const GPathName& inPath)
{
    return Checked(Imp::FolderExists, inPath);
}

bool GFileSystem::FileExists(const GPathName& inPath)
{
    return Checked(Imp::FileExists, inPath);
}

bool GFileSystem::FolderExistsNoThrow(const GPathName& inPath)
{
    return NoThrow(inPath, [&] { return Imp::FolderExists(inPath); });
}

bool GFileSystem::FileExistsNoThrow(const GPathName& inPath)
{
    return NoThrow(inPath, [&] { return Imp::FileExists(inPath); });
}

bool GFileSystem::IsSameFile(const GPathName& inPath1, const GPathName& inPath2)
{
    return CheckedPair(Imp::IsSameFile, inPath1, inPath2);
}

bool GFileSystem::IsSameVolume(const GPathName& inPath1, const GPathName& inPath2)
{
    return CheckedPair(Imp::IsSameVolume, inPath1, inPath2);
}

bool GFileSystem::IsVolumeMounted(const GString& inVolumeName)
{
    return Imp::IsVolumeMounted(inVolumeName);
}

int GFileSystem::GetVolumeKind(const GPathName& inPath, bool inResolve)
{
    return Checked(Imp::GetVolumeKind, inPath, inResolve);
}

bool GFileSystem::IsBeingCopied(const GPathName& inPath)
{
    return Checked(Imp::IsBeingCopied, inPath);
}

// ---- Creation and deletion ----

bool GFileSystem::CreateFile(const GPathName& inPath)
{
    return Checked(Imp::CreateFile, inPath);
}

bool GFileSystem::CreateFile(GPathName& ioPath, const GFileType* inType, bool inApply)
{
    CheckPath(ioPath);
    if (inApply && inType != nullptr)
        ioPath.SetExtension(inType->GetExtensionRef());
    return Imp::CreateFile(ioPath);
}

bool GFileSystem::CreateFolder(const GPathName& inPath)
{
    return Checked(Imp::CreateFolder, inPath);
}

void GFileSystem::CreateUnique(const GPathName& inTemplate, GPathName& outPath, const GFileType* inType,
                               bool inApply, bool inFolder)
{
    CheckPath(inTemplate);
    const GPathName parent = inTemplate.GetParent();
    if (!FolderExists(parent))
        CreateFolder(parent);

    GString name = inTemplate.GetName();
    name.ConvertToUnicode();
    int start = name.Find(GString("_X"), 0);
    if (start >= 0)
        start += 1;
    else
        start = name.FindChar('X', 0);
    if (start < 0)
    {
        start = inFolder ? name.GetBuffer().GetLength() / 2
                         : GPathName(name).GetNameWithoutExtension().GetBuffer().GetLength() / 2;
        name.ConvertToUnicode();
        name.Insert(start, GString("XXXXX"));
    }
    // The number must fit a signed 32-bit integer, so at most nine X of a
    // longer run take part.
    const int units = name.GetBuffer().GetLength() / 2;
    const int notX = name.FindFirstNotOf('X', start);
    int digits = (notX < 0 ? units : notX) - start;
    if (digits > 9)
        digits = 9;
    int space = 1;
    for (int i = 0; i < digits; ++i)
        space *= 10;

    int& counter = inFolder ? sFolderCounter : sFileCounter;
    if (counter == -1)
    {
        std::random_device seed;
        counter = static_cast<int>(seed() % static_cast<unsigned int>(space));
    }
    if (counter >= space)
        counter = 0;

    for (int attempt = 0; attempt < space; ++attempt)
    {
        GString number;
        number.Assign(counter, digits);
        GString candidate(name);
        candidate.Erase(start, digits);
        candidate.Insert(start, number);
        outPath = GPathName(parent, GPathName(candidate));
        counter = counter + 1 >= space ? 0 : counter + 1;
        bool created = false;
        try
        {
            created = inFolder ? CreateFolder(outPath) : CreateFile(outPath, inType, inApply);
        }
        catch (const GException&)
        {
            created = false;
        }
        if (created)
            return;
    }
    outPath.Clear();
    throw GSimpleException(GMessageID::kCannotCreateUnique);
}

void GFileSystem::CreateUniqueFile(const GPathName& inTemplate, GPathName& outPath, const GFileType* inType,
                                   bool inApply)
{
    CreateUnique(inTemplate, outPath, inType, inApply, false);
}

void GFileSystem::CreateUniqueFolder(const GPathName& inTemplate, GPathName& outPath)
{
    CreateUnique(inTemplate, outPath, nullptr, false, true);
}

bool GFileSystem::DeleteFile(const GPathName& inPath)
{
    return Checked(Imp::DeleteFile, inPath);
}

bool GFileSystem::DeleteFileNoThrow(const GPathName& inPath)
{
    return NoThrow(inPath,
                   [&]
                   {
                       Imp::DeleteFile(inPath);
                       return true;
                   });
}

bool GFileSystem::DeleteFolder(const GPathName& inPath)
{
    return Checked(Imp::DeleteFolder, inPath);
}
bool GFileSystem::DeleteFolderContentsNoThrow(const GPathName& inFolder, int inKinds, int inOptions)
{
    return NoThrow(inFolder,
                   [&]
                   {
                       DeleteFolderContents(inFolder, inKinds, inOptions);
                       return true;
                   });
}
bool GFileSystem::DeleteFolderSelectiveNoThrow(const GPathName& inFolder, int inKinds, int inOptions)
{
    return NoThrow(inFolder,
                   [&]
                   {
                       DeleteFolderSelective(inFolder, inKinds, inOptions);
                       return true;
                   });
}

void GFileSystem::MoveToTrash(const GPathName& inPath)
{
    return Checked(Imp::MoveToTrash, inPath, nullptr);
}

bool GFileSystem::MoveToTrashNoThrow(const GPathName& inPath)
{
    return NoThrow(inPath,
                   [&]
                   {
                       Imp::MoveToTrash(inPath);
                       return true;
                   });
}

// ---- Moving, renaming, copying ----

void GFileSystem::MoveFile(const GPathName& inFile, const GPathName& inFolder, GPathName& outPath,
                           bool inOverwrite)
{
    // MoveFile has two forms: name the one meant.
    void (*move)(const GPathName&, const GPathName&, GPathName&, bool) = Imp::MoveFile;
    return CheckedPair(move, inFile, inFolder, outPath, inOverwrite);
}

void GFileSystem::MoveFile(const GPathName& inFile, const GPathName& inFolder, bool inOverwrite)
{
    GPathName moved;
    MoveFile(inFile, inFolder, moved, inOverwrite);
}

void GFileSystem::MoveFolder(const GPathName& inSource, const GPathName& inFolder, GPathName& outPath,
                             bool inOverwrite)
{
    return CheckedPair(Imp::MoveFolder, inSource, inFolder, outPath, inOverwrite);
}

void GFileSystem::RenameFile(GPathName& ioPath, const GString& inNewName, const GFileType* inType,
                             bool inApply)
{
    CheckPath(ioPath);
    GString name(inNewName);
    if (inApply && inType != nullptr)
    {
        GPathName named(ioPath.GetParent(), GPathName(inNewName));
        named.SetExtension(inType->GetExtensionRef());
        name = named.GetName();
    }
    Imp::RenameFile(ioPath, name);
}

void GFileSystem::RenameFolder(GPathName& ioPath, const GString& inNewName)
{
    CheckPath(ioPath);
    Imp::RenameFolder(ioPath, inNewName);
}

void GFileSystem::CopyFile(const GPathName& inSource, const GPathName& inDestination, bool inOverwrite,
                           bool inFollowLinks)
{
    return CheckedPair(Imp::CopyFile, inSource, inDestination, inOverwrite, inFollowLinks);
}

void GFileSystem::CopyFileToFolder(const GPathName& inSource, const GPathName& inFolder, GPathName& outPath,
                                   bool inOverwrite)
{
    return CheckedPair(Imp::CopyFileToFolder, inSource, inFolder, outPath, inOverwrite, true);
}

bool GFileSystem::ReplaceItem(const GPathName& inItem, const GPathName& inReplacement)
{
    return CheckedPair(Imp::ReplaceItem, inItem, inReplacement);
}

// ---- Dates, permissions, ownership, flags ----

void GFileSystem::GetCreationDate(const GPathName& inPath, GDateTime& outDate)
{
    return Checked(Imp::GetCreationDate, inPath, outDate);
}

void GFileSystem::SetCreationDate(const GPathName& inPath, const GDateTime& inDate)
{
    return Checked(Imp::SetCreationDate, inPath, inDate);
}

void GFileSystem::GetModificationDate(const GPathName& inPath, GDateTime& outDate)
{
    return Checked(Imp::GetModificationDate, inPath, outDate);
}

void GFileSystem::SetModificationDate(const GPathName& inPath, const GDateTime& inDate)
{
    return Checked(Imp::SetModificationDate, inPath, inDate);
}

void GFileSystem::CopyDates(const GPathName& inFrom, const GPathName& inTo)
{
    CheckPath(inFrom);
    CheckPath(inTo);
    GDateTime date;
    Imp::GetCreationDate(inFrom, date);
    Imp::SetCreationDate(inTo, date);
    Imp::GetModificationDate(inFrom, date);
    Imp::SetModificationDate(inTo, date);
}
void GFileSystem::GetPermissions(const GPathName& inPath, int inWho, bool* outRead, bool* outWrite,
                                 bool* outExecute)
{
    return Checked(Imp::GetPermissions, inPath, inWho, outRead, outWrite, outExecute);
}

void GFileSystem::SetPermissions(const GPathName& inPath, int inWho, bool inRead, bool inWrite,
                                 bool inExecute)
{
    return Checked(Imp::SetPermissions, inPath, inWho, inRead, inWrite, inExecute);
}

void GFileSystem::GetItemPermissions(const GPathName& inPath, int inWho, bool* outRead, bool* outWrite,
                                     bool* outExecute)
{
    return Checked(Imp::GetItemPermissions, inPath, inWho, outRead, outWrite, outExecute);
}

void GFileSystem::SetItemPermissions(const GPathName& inPath, int inWho, bool inRead, bool inWrite,
                                     bool inExecute)
{
    return Checked(Imp::SetItemPermissions, inPath, inWho, inRead, inWrite, inExecute);
}

void GFileSystem::CopyPermissions(const GPathName& inFrom, const GPathName& inTo)
{
    return CheckedPair(Imp::CopyPermissions, inFrom, inTo);
}

void GFileSystem::CopyItemPermissions(const GPathName& inFrom, const GPathName& inTo)
{
    return CheckedPair(Imp::CopyItemPermissions, inFrom, inTo);
}
void GFileSystem::GetOwner(const GPathName& inPath, int& outUserID, int& outGroupID)
{
    return Checked(Imp::GetOwner, inPath, outUserID, outGroupID);
}

void GFileSystem::SetOwner(const GPathName& inPath, int inUserID, int inGroupID)
{
    return Checked(Imp::SetOwner, inPath, inUserID, inGroupID);
}

bool GFileSystem::IsOwnedByCurrentUser(const GPathName& inPath)
{
    return Checked(Imp::IsOwnedByCurrentUser, inPath);
}

bool GFileSystem::IsOwnedByCurrentUserNoResolve(const GPathName& inPath)
{
    return Checked(Imp::IsOwnedByCurrentUserNoResolve, inPath);
}

bool GFileSystem::IsWritable(const GPathName& inPath)
{
    return Checked(Imp::IsWritable, inPath);
}

void GFileSystem::SetWritable(const GPathName& inPath, bool inWritable)
{
    return Checked(Imp::SetWritable, inPath, inWritable);
}

int GFileSystem::GetLockState(const GPathName& inPath)
{
    return Checked(Imp::GetLockState, inPath);
}

int GFileSystem::GetItemLockState(const GPathName& inPath)
{
    return Checked(Imp::GetItemLockState, inPath);
}

void GFileSystem::SetLocked(const GPathName& inPath, bool inLocked)
{
    return Checked(Imp::SetLocked, inPath, inLocked);
}

void GFileSystem::SetItemLocked(const GPathName& inPath, bool inLocked)
{
    return Checked(Imp::SetItemLocked, inPath, inLocked);
}

bool GFileSystem::IsLockedOrInUse(const GPathName& inPath)
{
    return Checked(Imp::IsLockedOrInUse, inPath);
}

bool GFileSystem::IsHidden(const GPathName& inPath)
{
    return Checked(Imp::IsHidden, inPath);
}

void GFileSystem::SetHidden(const GPathName& inPath, bool inHidden)
{
    return Checked(Imp::SetHidden, inPath, inHidden);
}

// ---- Aliases, packages, kinds ----

bool GFileSystem::IsAlias(const GPathName& inPath)
{
    return Checked(Imp::IsAlias, inPath);
}

GPathName GFileSystem::ResolvePath(const GPathName& inPath)
{
    return Checked(Imp::ResolvePath, inPath);
}

bool GFileSystem::ResolveAlias(const GPathName& inPath, GPathName& outPath)
{
    return Checked(Imp::ResolveAlias, inPath, outPath);
}

GPathName GFileSystem::CreateAlias(const GPathName& inAlias, const GPathName& inTarget, bool)
{
    CheckPath(inAlias);
    CheckPath(inTarget);
    Imp::CreateAlias(inAlias, inTarget);
    return inAlias;
}

bool GFileSystem::IsPackage(const GPathName& inPath)
{
    return Checked(Imp::IsPackage, inPath);
}

bool GFileSystem::IsFramework(const GPathName& inPath)
{
    return Checked(Imp::IsFramework, inPath);
}

void GFileSystem::GetPackageRoot(const GPathName& inPath, GPathName& outRoot)
{
    return Checked(Imp::GetPackageRoot, inPath, outRoot);
}

void GFileSystem::GetFrameworkRoot(const GPathName& inPath, GPathName& outRoot)
{
    return Checked(Imp::GetFrameworkRoot, inPath, outRoot);
}

void GFileSystem::GetBundleExecutable(const GPathName& inBundle, GPathName& outPath)
{
    return Checked(Imp::GetBundleExecutable, inBundle, outPath);
}

GFileType* GFileSystem::GetFileType(const GPathName& inPath)
{
    CheckPath(inPath);
    return GFileType::FindByExtension(inPath.GetExtension());
}

void GFileSystem::SetFileType(GPathName& ioPath, const GFileType* inType, bool inRename)
{
    CheckPath(ioPath);
    if (Imp::IsAlias(ioPath))
        ioPath = Imp::ResolvePath(ioPath);
    if (inRename && inType != nullptr && !(ioPath.GetExtension() == inType->GetExtensionRef()))
    {
        RenameFile(ioPath, ioPath.GetName(), inType, true);
        return;
    }
    if (!Imp::FileExists(ioPath))
    {
        GExceptionContextScope scope(ioPath);
        throw GSimpleException(GMessageID::kIsDirectory);
    }
}

// ---- Well-known folders ----

GPathName GFileSystem::GetCurrentFolder()
{
    return Filled(Imp::GetCurrentFolder);
}

GPathName GFileSystem::GetHomeFolder()
{
    return SystemFolder(Imp::kUserDomain, Imp::kHomeFolder);
}

GPathName GFileSystem::GetDocumentsFolder()
{
    return SystemFolder(Imp::kUserDomain, Imp::kDocumentsFolder);
}

GPathName GFileSystem::GetDesktopFolder()
{
    return SystemFolder(Imp::kUserDomain, Imp::kDesktopFolder);
}

GPathName GFileSystem::GetTrashFolder()
{
    return SystemFolder(Imp::kUserDomain, Imp::kTrashFolder);
}

GPathName GFileSystem::GetApplicationsFolder()
{
    return SystemFolder(Imp::kLocalDomain, Imp::kApplicationsFolder);
}

GPathName GFileSystem::GetLocalApplicationSupportFolder()
{
    return SystemFolder(Imp::kLocalDomain, Imp::kApplicationSupportFolder);
}

GPathName GFileSystem::GetUserApplicationSupportFolder()
{
    return SystemFolder(Imp::kUserDomain, Imp::kApplicationSupportFolder);
}

GPathName GFileSystem::GetOperatingSystemFolder()
{
    return GPathName("/System/");
}

GPathName GFileSystem::GetTemporaryFolder()
{
    return Filled(Imp::GetTemporaryFolder);
}

GPathName GFileSystem::GetUserPreferencesFolder()
{
    return SystemFolder(Imp::kUserDomain, Imp::kLibraryFolder);
}

GPathName GFileSystem::GetLocalPreferencesFolder()
{
    return SystemFolder(Imp::kLocalDomain, Imp::kLibraryFolder);
}

GPathName GFileSystem::GetDebugFolder()
{
    return Filled(Imp::GetDebugFolder);
}

GPathName GFileSystem::GetResourcesFolder()
{
    return Filled(Imp::GetResourcesFolder);
}

GPathName GFileSystem::GetApplicationPath()
{
    return Filled(Imp::GetApplicationPath);
}

GPathName GFileSystem::GetMainProgramPath()
{
    return Filled(Imp::GetMainProgramPath);
}
