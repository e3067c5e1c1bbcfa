#include "foundation/files/GFileSystem.h"

#include <cstdlib>
#include <ctime>
#include <random>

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

GHashTable<int, GPathName>& SpecialFolders()
{
    static GHashTable<int, GPathName> sFolders;
    return sFolders;
}

GPathName Below(const GPathName& inFolder, const char* inName)
{
    return GPathName(inFolder, GPathName(inName));
}

// Every item of a folder, listed completely before any of them is touched.
void ListItems(const GPathName& inFolder, GTable<GPathName>& outItems)
{
    GFileSystemIterator end;
    for (GFileSystemIterator it(inFolder, -1, 0); !(it == end); ++it)
        outItems.Append(*it.GetCurrent());
}

bool IsEmptyFolder(const GPathName& inFolder)
{
    GFileSystemIterator end;
    GFileSystemIterator it(inFolder, -1, 0);
    return it == end;
}

} // namespace

void GFileSystem::CheckPath(const GPathName& inPath)
{
    if (inPath.IsEmpty() || inPath.IsRelative())
        throw GSimpleException(GMessageID::kInvalidPath);
}

// ---- Existence and identity ----

bool GFileSystem::FolderExists(const GPathName& inPath)
{
    CheckPath(inPath);
    return Imp::FolderExists(inPath);
}

bool GFileSystem::FileExists(const GPathName& inPath)
{
    CheckPath(inPath);
    return Imp::FileExists(inPath);
}

bool GFileSystem::FolderExistsNoThrow(const GPathName& inPath)
{
    if (inPath.IsEmpty() || inPath.IsRelative())
        return false;
    try
    {
        return Imp::FolderExists(inPath);
    }
    catch (const GException&)
    {
        return false;
    }
}

bool GFileSystem::FileExistsNoThrow(const GPathName& inPath)
{
    if (inPath.IsEmpty() || inPath.IsRelative())
        return false;
    try
    {
        return Imp::FileExists(inPath);
    }
    catch (const GException&)
    {
        return false;
    }
}

bool GFileSystem::IsSameFile(const GPathName& inPath1, const GPathName& inPath2)
{
    CheckPath(inPath1);
    CheckPath(inPath2);
    return Imp::IsSameFile(inPath1, inPath2);
}

bool GFileSystem::IsSameVolume(const GPathName& inPath1, const GPathName& inPath2)
{
    CheckPath(inPath1);
    CheckPath(inPath2);
    return Imp::IsSameVolume(inPath1, inPath2);
}

bool GFileSystem::IsVolumeMounted(const GString& inVolumeName)
{
    return Imp::IsVolumeMounted(inVolumeName);
}

int GFileSystem::GetVolumeKind(const GPathName& inPath, bool inResolve)
{
    CheckPath(inPath);
    return Imp::GetVolumeKind(inPath, inResolve);
}

bool GFileSystem::IsBeingCopied(const GPathName& inPath)
{
    CheckPath(inPath);
    return Imp::IsBeingCopied(inPath);
}

// ---- Creation and deletion ----

bool GFileSystem::CreateFile(const GPathName& inPath)
{
    CheckPath(inPath);
    return Imp::CreateFile(inPath);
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
    CheckPath(inPath);
    return Imp::CreateFolder(inPath);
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
    CheckPath(inPath);
    return Imp::DeleteFile(inPath);
}

bool GFileSystem::DeleteFileNoThrow(const GPathName& inPath)
{
    if (inPath.IsEmpty() || inPath.IsRelative())
        return false;
    try
    {
        Imp::DeleteFile(inPath);
        return true;
    }
    catch (const GException&)
    {
        return false;
    }
}

bool GFileSystem::DeleteFolder(const GPathName& inPath)
{
    CheckPath(inPath);
    return Imp::DeleteFolder(inPath);
}

bool GFileSystem::DeleteFolderContents(const GPathName& inFolder, int inKinds, int inOptions)
{
    CheckPath(inFolder);
    GTable<GPathName> items;
    ListItems(inFolder, items);

    bool result = true;
    for (int i = 0; i < items.GetCount(); ++i)
    {
        const GPathName& item = items[i];
        const bool isAlias = IsAlias(item);
        const bool hidden = IsHidden(item);
        if (FolderExists(item))
        {
            const int kind = isAlias ? 4 : 2;
            const bool allowed = !hidden || (inKinds & 8);
            if (inOptions & kind)
            {
                if (hidden && !(inOptions & 8))
                {
                    result = false;
                }
                else
                {
                    const bool emptied = DeleteFolderContents(item, inKinds, inOptions);
                    if (!emptied || !(inKinds & kind) || !allowed)
                    {
                        result = false;
                    }
                    else if ((inOptions & 4) && isAlias)
                    {
                        const GPathName target = ResolvePath(item);
                        DeleteFolder(item);
                        DeleteFolder(target);
                    }
                    else
                    {
                        DeleteFolder(item);
                    }
                }
            }
            else if (!(inKinds & kind))
            {
                result = false;
            }
            else if (isAlias && allowed)
            {
                DeleteFolder(item);
            }
            else if (!isAlias && allowed && IsEmptyFolder(item))
            {
                DeleteFolder(item);
            }
            else
            {
                result = false;
            }
        }
        else if (FileExists(item))
        {
            if (item.GetName() == GString(".DS_Store"))
                DeleteFile(item);
            else if ((inKinds & (isAlias ? 4 : 1)) && ((inKinds & 8) || !hidden))
                DeleteFile(item);
            else
                result = false;
        }
        else if ((inKinds & 4) && isAlias)
        {
            GPathName unlinked;
            Imp::UnlinkFile(item, unlinked);
        }
    }
    return result;
}

bool GFileSystem::DeleteFolderContentsNoThrow(const GPathName& inFolder, int inKinds, int inOptions)
{
    if (inFolder.IsEmpty() || inFolder.IsRelative())
        return false;
    try
    {
        DeleteFolderContents(inFolder, inKinds, inOptions);
        return true;
    }
    catch (const GException&)
    {
        return false;
    }
}

bool GFileSystem::DeleteFolderSelective(const GPathName& inFolder, int inKinds, int inOptions)
{
    CheckPath(inFolder);
    if (!FolderExists(inFolder))
        return false;
    const bool isAlias = IsAlias(inFolder);
    if (isAlias && !(inOptions & 4))
    {
        DeleteFolder(inFolder);
        return true;
    }
    if (DeleteFolderContents(inFolder, inKinds, inOptions))
    {
        if (isAlias)
        {
            const GPathName target = ResolvePath(inFolder);
            DeleteFolder(inFolder);
            DeleteFolder(target);
        }
        else
        {
            DeleteFolder(inFolder);
        }
    }
    return true;
}

bool GFileSystem::DeleteFolderSelectiveNoThrow(const GPathName& inFolder, int inKinds, int inOptions)
{
    if (inFolder.IsEmpty() || inFolder.IsRelative())
        return false;
    try
    {
        DeleteFolderSelective(inFolder, inKinds, inOptions);
        return true;
    }
    catch (const GException&)
    {
        return false;
    }
}

void GFileSystem::MoveToTrash(const GPathName& inPath)
{
    CheckPath(inPath);
    Imp::MoveToTrash(inPath);
}

bool GFileSystem::MoveToTrashNoThrow(const GPathName& inPath)
{
    if (inPath.IsEmpty() || inPath.IsRelative())
        return false;
    try
    {
        Imp::MoveToTrash(inPath);
        return true;
    }
    catch (const GException&)
    {
        return false;
    }
}

// ---- Moving, renaming, copying ----

void GFileSystem::MoveFile(const GPathName& inFile, const GPathName& inFolder, GPathName& outPath,
                           bool inOverwrite)
{
    CheckPath(inFile);
    CheckPath(inFolder);
    Imp::MoveFile(inFile, inFolder, outPath, inOverwrite);
}

void GFileSystem::MoveFile(const GPathName& inFile, const GPathName& inFolder, bool inOverwrite)
{
    GPathName moved;
    MoveFile(inFile, inFolder, moved, inOverwrite);
}

void GFileSystem::MoveFolder(const GPathName& inSource, const GPathName& inFolder, GPathName& outPath,
                             bool inOverwrite)
{
    CheckPath(inSource);
    CheckPath(inFolder);
    Imp::MoveFolder(inSource, inFolder, outPath, inOverwrite);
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
    CheckPath(inSource);
    CheckPath(inDestination);
    Imp::CopyFile(inSource, inDestination, inOverwrite, inFollowLinks);
}

void GFileSystem::CopyFileToFolder(const GPathName& inSource, const GPathName& inFolder, GPathName& outPath,
                                   bool inOverwrite)
{
    CheckPath(inSource);
    CheckPath(inFolder);
    Imp::CopyFileToFolder(inSource, inFolder, outPath, inOverwrite, true);
}

void GFileSystem::CopyFolder(const GPathName& inSource, const GPathName& inParent, GPathName& outFolder,
                             bool inOverwrite)
{
    CheckPath(inSource);
    CheckPath(inParent);
    outFolder = GPathName(inParent, GPathName(inSource.GetName()));
    // A folder copied into itself would never end.
    if (Imp::IsInsideItem(outFolder, inSource))
    {
        GExceptionContextScope scope(GMessageID::kCopyingContext, inSource, outFolder); // "Copying %1 to %2"
        throw GSimpleException(GMessageID::kInvalidPath);
    }
    if (!CreateFolder(outFolder) && !inOverwrite)
    {
        GExceptionContextScope scope(outFolder);
        throw GSimpleException(GMessageID::kDestinationExists);
    }
    Imp::CopyFinderInfo(inSource, outFolder);

    GTable<GPathName> items;
    ListItems(inSource, items);
    for (int i = 0; i < items.GetCount(); ++i)
    {
        GPathName copied;
        if (FolderExists(items[i]))
            CopyFolder(items[i], outFolder, copied, inOverwrite);
        else
            CopyFileToFolder(items[i], outFolder, copied, inOverwrite);
    }

    CopyDates(inSource, outFolder);
    CopyPermissions(inSource, outFolder);
    if (GetLockState(inSource) == 2)
        SetLocked(outFolder, true);
}

void GFileSystem::CopyFolderContents(const GPathName& inSource, const GPathName& inDestination,
                                     bool inOverwrite)
{
    CheckPath(inSource);
    CheckPath(inDestination);
    GTable<GPathName> items;
    ListItems(inSource, items);
    for (int i = 0; i < items.GetCount(); ++i)
    {
        const GPathName& item = items[i];
        if (FolderExists(item))
        {
            const GPathName folder(inDestination, GPathName(item.GetName()));
            CreateFolder(folder);
            Imp::CopyFinderInfo(item, folder);
            CopyFolderContents(item, folder, inOverwrite);
        }
        else
        {
            try
            {
                GPathName copied;
                CopyFileToFolder(item, inDestination, copied, inOverwrite);
            }
            catch (const GException& e)
            {
                if (e.GetMessageID() != GMessageID::kDuplicate)
                    throw;
            }
        }
    }
}

bool GFileSystem::ReplaceItem(const GPathName& inItem, const GPathName& inReplacement)
{
    CheckPath(inItem);
    CheckPath(inReplacement);
    return Imp::ReplaceItem(inItem, inReplacement);
}

// ---- Dates, permissions, ownership, flags ----

void GFileSystem::GetCreationDate(const GPathName& inPath, GDateTime& outDate)
{
    CheckPath(inPath);
    Imp::GetCreationDate(inPath, outDate);
}

void GFileSystem::SetCreationDate(const GPathName& inPath, const GDateTime& inDate)
{
    CheckPath(inPath);
    Imp::SetCreationDate(inPath, inDate);
}

void GFileSystem::GetModificationDate(const GPathName& inPath, GDateTime& outDate)
{
    CheckPath(inPath);
    Imp::GetModificationDate(inPath, outDate);
}

void GFileSystem::SetModificationDate(const GPathName& inPath, const GDateTime& inDate)
{
    CheckPath(inPath);
    Imp::SetModificationDate(inPath, inDate);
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

void GFileSystem::CopyDatesRecursive(const GPathName& inFrom, const GPathName& inTo)
{
    CheckPath(inFrom);
    CheckPath(inTo);
    GTable<GPathName> items;
    ListItems(inFrom, items);
    for (int i = 0; i < items.GetCount(); ++i)
    {
        const GPathName other(inTo, GPathName(items[i].GetName()));
        if (FolderExists(items[i]))
            CopyDatesRecursive(items[i], other);
        CopyDates(items[i], other);
    }
}

void GFileSystem::GetPermissions(const GPathName& inPath, int inWho, bool* outRead, bool* outWrite,
                                 bool* outExecute)
{
    CheckPath(inPath);
    Imp::GetPermissions(inPath, inWho, outRead, outWrite, outExecute);
}

void GFileSystem::SetPermissions(const GPathName& inPath, int inWho, bool inRead, bool inWrite,
                                 bool inExecute)
{
    CheckPath(inPath);
    Imp::SetPermissions(inPath, inWho, inRead, inWrite, inExecute);
}

void GFileSystem::GetItemPermissions(const GPathName& inPath, int inWho, bool* outRead, bool* outWrite,
                                     bool* outExecute)
{
    CheckPath(inPath);
    Imp::GetItemPermissions(inPath, inWho, outRead, outWrite, outExecute);
}

void GFileSystem::SetItemPermissions(const GPathName& inPath, int inWho, bool inRead, bool inWrite,
                                     bool inExecute)
{
    CheckPath(inPath);
    Imp::SetItemPermissions(inPath, inWho, inRead, inWrite, inExecute);
}

void GFileSystem::CopyPermissions(const GPathName& inFrom, const GPathName& inTo)
{
    CheckPath(inFrom);
    CheckPath(inTo);
    Imp::CopyPermissions(inFrom, inTo);
}

void GFileSystem::CopyItemPermissions(const GPathName& inFrom, const GPathName& inTo)
{
    CheckPath(inFrom);
    CheckPath(inTo);
    Imp::CopyItemPermissions(inFrom, inTo);
}

void GFileSystem::CopyPermissionsRecursive(const GPathName& inFrom, const GPathName& inTo)
{
    CheckPath(inFrom);
    CheckPath(inTo);
    GTable<GPathName> items;
    ListItems(inFrom, items);
    for (int i = 0; i < items.GetCount(); ++i)
    {
        const GPathName other(inTo, GPathName(items[i].GetName()));
        if (FolderExists(items[i]))
            CopyPermissionsRecursive(items[i], other);
        CopyPermissions(items[i], other);
    }
}

void GFileSystem::GetOwner(const GPathName& inPath, int& outUserID, int& outGroupID)
{
    CheckPath(inPath);
    Imp::GetOwner(inPath, outUserID, outGroupID);
}

void GFileSystem::SetOwner(const GPathName& inPath, int inUserID, int inGroupID)
{
    CheckPath(inPath);
    Imp::SetOwner(inPath, inUserID, inGroupID);
}

bool GFileSystem::IsOwnedByCurrentUser(const GPathName& inPath)
{
    CheckPath(inPath);
    return Imp::IsOwnedByCurrentUser(inPath);
}

bool GFileSystem::IsOwnedByCurrentUserNoResolve(const GPathName& inPath)
{
    CheckPath(inPath);
    return Imp::IsOwnedByCurrentUserNoResolve(inPath);
}

bool GFileSystem::IsWritable(const GPathName& inPath)
{
    CheckPath(inPath);
    return Imp::IsWritable(inPath);
}

void GFileSystem::SetWritable(const GPathName& inPath, bool inWritable)
{
    CheckPath(inPath);
    Imp::SetWritable(inPath, inWritable);
}

int GFileSystem::GetLockState(const GPathName& inPath)
{
    CheckPath(inPath);
    return Imp::GetLockState(inPath);
}

int GFileSystem::GetItemLockState(const GPathName& inPath)
{
    CheckPath(inPath);
    return Imp::GetItemLockState(inPath);
}

void GFileSystem::SetLocked(const GPathName& inPath, bool inLocked)
{
    CheckPath(inPath);
    Imp::SetLocked(inPath, inLocked);
}

void GFileSystem::SetItemLocked(const GPathName& inPath, bool inLocked)
{
    CheckPath(inPath);
    Imp::SetItemLocked(inPath, inLocked);
}

bool GFileSystem::IsLockedOrInUse(const GPathName& inPath)
{
    CheckPath(inPath);
    return Imp::IsLockedOrInUse(inPath);
}

bool GFileSystem::IsHidden(const GPathName& inPath)
{
    CheckPath(inPath);
    return Imp::IsHidden(inPath);
}

void GFileSystem::SetHidden(const GPathName& inPath, bool inHidden)
{
    CheckPath(inPath);
    Imp::SetHidden(inPath, inHidden);
}

// ---- Aliases, packages, kinds ----

bool GFileSystem::IsAlias(const GPathName& inPath)
{
    CheckPath(inPath);
    return Imp::IsAlias(inPath);
}

GPathName GFileSystem::ResolvePath(const GPathName& inPath)
{
    CheckPath(inPath);
    return Imp::ResolvePath(inPath);
}

bool GFileSystem::ResolveAlias(const GPathName& inPath, GPathName& outPath)
{
    CheckPath(inPath);
    return Imp::ResolveAlias(inPath, outPath);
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
    CheckPath(inPath);
    return Imp::IsPackage(inPath);
}

bool GFileSystem::IsFramework(const GPathName& inPath)
{
    CheckPath(inPath);
    return Imp::IsFramework(inPath);
}

void GFileSystem::GetPackageRoot(const GPathName& inPath, GPathName& outRoot)
{
    CheckPath(inPath);
    Imp::GetPackageRoot(inPath, outRoot);
}

void GFileSystem::GetFrameworkRoot(const GPathName& inPath, GPathName& outRoot)
{
    CheckPath(inPath);
    Imp::GetFrameworkRoot(inPath, outRoot);
}

void GFileSystem::GetBundleExecutable(const GPathName& inBundle, GPathName& outPath)
{
    CheckPath(inBundle);
    Imp::GetBundleExecutable(inBundle, outPath);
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
    GPathName path;
    Imp::GetCurrentFolder(path);
    return path;
}

GPathName GFileSystem::GetHomeFolder()
{
    GPathName path;
    Imp::GetSystemFolder(1, 1, path, true);
    return path;
}

GPathName GFileSystem::GetDocumentsFolder()
{
    GPathName path;
    Imp::GetSystemFolder(1, 2, path, true);
    return path;
}

GPathName GFileSystem::GetDesktopFolder()
{
    GPathName path;
    Imp::GetSystemFolder(1, 8, path, true);
    return path;
}

GPathName GFileSystem::GetTrashFolder()
{
    GPathName path;
    Imp::GetSystemFolder(1, 9, path, true);
    return path;
}

GPathName GFileSystem::GetApplicationsFolder()
{
    GPathName path;
    Imp::GetSystemFolder(2, 3, path, true);
    return path;
}

GPathName GFileSystem::GetLocalApplicationSupportFolder()
{
    GPathName path;
    Imp::GetSystemFolder(2, 5, path, true);
    return path;
}

GPathName GFileSystem::GetUserApplicationSupportFolder()
{
    GPathName path;
    Imp::GetSystemFolder(1, 5, path, true);
    return path;
}

GPathName GFileSystem::GetOperatingSystemFolder()
{
    return GPathName("/System/");
}

GPathName GFileSystem::GetTemporaryFolder()
{
    GPathName path;
    Imp::GetTemporaryFolder(path);
    return path;
}

GPathName GFileSystem::GetUserPreferencesFolder()
{
    GPathName path;
    Imp::GetSystemFolder(1, 4, path, true);
    return path;
}

GPathName GFileSystem::GetLocalPreferencesFolder()
{
    GPathName path;
    Imp::GetSystemFolder(2, 4, path, true);
    return path;
}

GPathName GFileSystem::GetDebugFolder()
{
    GPathName path;
    Imp::GetDebugFolder(path);
    return path;
}

GPathName GFileSystem::GetResourcesFolder()
{
    GPathName path;
    Imp::GetResourcesFolder(path);
    return path;
}

GPathName GFileSystem::GetApplicationPath()
{
    GPathName path;
    Imp::GetApplicationPath(path);
    return path;
}

GPathName GFileSystem::GetMainProgramPath()
{
    GPathName path;
    Imp::GetMainProgramPath(path);
    return path;
}

// ---- Special folders ----

GPathName GFileSystem::ResolveSpecialFolder(int inID)
{
    switch (inID)
    {
    case 7:
        return Below(GetSpecialFolder(11), "CMap");
    case 11:
        return GetResourcesFolder();
    case 21:
        return Below(GetSpecialFolder(11), "FontMetrics");
    case 22:
        return Below(GetSpecialFolder(11), "Lng");
    case 23:
        return Below(GetSpecialFolder(11), "ICC");
    case 33:
        return Below(GetLocalPreferencesFolder(), "Velmora Prefs Folder");
    case 35:
        return Below(GetUserPreferencesFolder(), "Velmora Prefs Folder");
    case 52:
        return Below(GetSpecialFolder(11), "xml");
    case 53:
        return Below(GetSpecialFolder(-8), "Velmora");
    case 54:
        return Below(GetSpecialFolder(11), "Artwork");
    case -1:
    case -7:
        return GetOperatingSystemFolder();
    case -2:
        return GetTemporaryFolder();
    case -3:
        return GetLocalPreferencesFolder();
    case -4:
        return GetUserPreferencesFolder();
    case -5:
        return GetMainProgramPath();
    case -6:
        return GetApplicationPath();
    case -8:
        return GetUserApplicationSupportFolder();
    default:
        return GPathName();
    }
}

GPathName GFileSystem::GetSpecialFolder(int inID)
{
    GHashTable<int, GPathName>& folders = SpecialFolders();
    if (const GPathName* cached = folders.FindValue(inID))
        return *cached;
    // A rule that throws leaves nothing cached.
    const GPathName resolved = ResolveSpecialFolder(inID);
    folders.Set(inID, resolved);
    const GPathName* stored = folders.FindValue(inID);
    if (stored == nullptr)
        throw GSimpleException(GMessageID::kNotFound);
    return *stored;
}

void GFileSystem::SetSpecialFolder(int inID, const GPathName& inPath)
{
    SpecialFolders().Set(inID, inPath);
}

void GFileSystem::RemoveSpecialFolder(int inID)
{
    SpecialFolders().Remove(inID);
}

void GFileSystem::ClearSpecialFolders()
{
    SpecialFolders().RemoveAll();
}
