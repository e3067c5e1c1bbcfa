#include "foundation/files/GFileSystem.h"

#include "foundation/core/GDateTime.h"
#include "foundation/core/GTable.h"
#include "foundation/errors/GExceptionContextScope.h"
#include "foundation/errors/GMessageID.h"
#include "foundation/errors/GSimpleException.h"
#include "foundation/files/GFileSystemIterator.h"
#include "foundation/platform/linux/PLinuxFileSystemImp.h"

// The operations that walk a tree: selective deletion and recursive copies.

namespace
{

// Every item of a folder, listed completely before any of them is touched.
void ListItems(const GPathName& folder, GTable<GPathName>& items)
{
    GFileSystemIterator end;
    for (GFileSystemIterator it(folder, GFileSystemIterator::kAllItems, 0); !(it == end); ++it)
        items.Append(*it.GetCurrent());
}

bool IsEmptyFolder(const GPathName& folder)
{
    GFileSystemIterator end;
    GFileSystemIterator it(folder, GFileSystemIterator::kAllItems, 0);
    return it == end;
}

} // namespace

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
            const int kind = isAlias ? GFileSystemIterator::kAliases : GFileSystemIterator::kFolders;
            const bool allowed = !hidden || (inKinds & GFileSystemIterator::kHiddenItems);
            if (inOptions & kind)
            {
                if (hidden && !(inOptions & kDescendIntoHiddenFolders))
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
                    else if ((inOptions & kDescendIntoFolderAliases) && isAlias)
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
            else if ((inKinds & (isAlias ? GFileSystemIterator::kAliases : GFileSystemIterator::kFiles)) &&
                     ((inKinds & GFileSystemIterator::kHiddenItems) || !hidden))
                DeleteFile(item);
            else
                result = false;
        }
        else if ((inKinds & GFileSystemIterator::kAliases) && isAlias)
        {
            GPathName unlinked;
            PLinuxFileSystemImp::UnlinkFile(item, unlinked);
        }
    }
    return result;
}

bool GFileSystem::DeleteFolderSelective(const GPathName& inFolder, int inKinds, int inOptions)
{
    CheckPath(inFolder);
    if (!FolderExists(inFolder))
        return false;
    const bool isAlias = IsAlias(inFolder);
    if (isAlias && !(inOptions & kDescendIntoFolderAliases))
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

void GFileSystem::CopyFolder(const GPathName& inSource, const GPathName& inParent, GPathName& outFolder,
                             bool inOverwrite)
{
    CheckPath(inSource);
    CheckPath(inParent);
    outFolder = GPathName(inParent, GPathName(inSource.GetName()));
    // A folder copied into itself would never end.
    if (PLinuxFileSystemImp::IsInsideItem(outFolder, inSource))
    {
        GExceptionContextScope scope(GMessageID::kCopyingContext, inSource, outFolder); // "Copying %1 to %2"
        throw GSimpleException(GMessageID::kInvalidPath);
    }
    if (!CreateFolder(outFolder) && !inOverwrite)
    {
        GExceptionContextScope scope(outFolder);
        throw GSimpleException(GMessageID::kDestinationExists);
    }
    PLinuxFileSystemImp::CopyFinderInfo(inSource, outFolder);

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
    if (GetLockState(inSource) == PLinuxFileSystemImp::kLocked)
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
            PLinuxFileSystemImp::CopyFinderInfo(item, folder);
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
