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

// Copies a fact of every item below from to its namesake below to, a
// folder's contents before the folder itself.
void CopyBelow(const GPathName& from, const GPathName& to, void (*copy)(const GPathName&, const GPathName&))
{
    GFileSystem::CheckPath(from);
    GFileSystem::CheckPath(to);
    GTable<GPathName> items;
    ListItems(from, items);
    for (int i = 0; i < items.GetCount(); ++i)
    {
        const GPathName other(to, GPathName(items[i].GetName()));
        if (GFileSystem::FolderExists(items[i]))
            CopyBelow(items[i], other, copy);
        copy(items[i], other);
    }
}

} // namespace

bool GFileSystem::DeleteFolderContents(const GPathName& folder, int kinds, int options)
{
    CheckPath(folder);
    GTable<GPathName> items;
    ListItems(folder, items);

    bool result = true;
    for (int i = 0; i < items.GetCount(); ++i)
    {
        const GPathName& item = items[i];
        const bool isAlias = IsAlias(item);
        const bool hidden = IsHidden(item);
        if (FolderExists(item))
        {
            const int kind = isAlias ? GFileSystemIterator::kAliases : GFileSystemIterator::kFolders;
            const bool allowed = !hidden || (kinds & GFileSystemIterator::kHiddenItems);
            if (options & kind)
            {
                if (hidden && !(options & kDescendIntoHiddenFolders))
                {
                    result = false;
                }
                else
                {
                    const bool emptied = DeleteFolderContents(item, kinds, options);
                    if (!emptied || !(kinds & kind) || !allowed)
                    {
                        result = false;
                    }
                    else if ((options & kDescendIntoFolderAliases) && isAlias)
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
            else if (!(kinds & kind))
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
            else if ((kinds & (isAlias ? GFileSystemIterator::kAliases : GFileSystemIterator::kFiles)) &&
                     ((kinds & GFileSystemIterator::kHiddenItems) || !hidden))
                DeleteFile(item);
            else
                result = false;
        }
        else if ((kinds & GFileSystemIterator::kAliases) && isAlias)
        {
            GPathName unlinked;
            PLinuxFileSystemImp::UnlinkFile(item, unlinked);
        }
    }
    return result;
}

bool GFileSystem::DeleteFolderSelective(const GPathName& folder, int kinds, int options)
{
    CheckPath(folder);
    if (!FolderExists(folder))
        return false;
    const bool isAlias = IsAlias(folder);
    if (isAlias && !(options & kDescendIntoFolderAliases))
    {
        DeleteFolder(folder);
        return true;
    }
    if (DeleteFolderContents(folder, kinds, options))
    {
        if (isAlias)
        {
            const GPathName target = ResolvePath(folder);
            DeleteFolder(folder);
            DeleteFolder(target);
        }
        else
        {
            DeleteFolder(folder);
        }
    }
    return true;
}

void GFileSystem::CopyFolder(const GPathName& source, const GPathName& parent, GPathName& outFolder,
                             bool overwrite)
{
    CheckPath(source);
    CheckPath(parent);
    outFolder = GPathName(parent, GPathName(source.GetName()));
    // A folder copied into itself would never end.
    if (PLinuxFileSystemImp::IsInsideItem(outFolder, source))
    {
        GExceptionContextScope scope(GMessageID::kCopyingContext, source, outFolder); // "Copying %1 to %2"
        throw GSimpleException(GMessageID::kInvalidPath);
    }
    if (!CreateFolder(outFolder) && !overwrite)
    {
        GExceptionContextScope scope(outFolder);
        throw GSimpleException(GMessageID::kDestinationExists);
    }
    PLinuxFileSystemImp::CopyFinderInfo(source, outFolder);

    GTable<GPathName> items;
    ListItems(source, items);
    for (int i = 0; i < items.GetCount(); ++i)
    {
        GPathName copied;
        if (FolderExists(items[i]))
            CopyFolder(items[i], outFolder, copied, overwrite);
        else
            CopyFileToFolder(items[i], outFolder, copied, overwrite);
    }

    CopyDates(source, outFolder);
    CopyPermissions(source, outFolder);
    if (GetLockState(source) == PLinuxFileSystemImp::kLocked)
        SetLocked(outFolder, true);
}

void GFileSystem::CopyFolderContents(const GPathName& source, const GPathName& destination, bool overwrite)
{
    CheckPath(source);
    CheckPath(destination);
    GTable<GPathName> items;
    ListItems(source, items);
    for (int i = 0; i < items.GetCount(); ++i)
    {
        const GPathName& item = items[i];
        if (FolderExists(item))
        {
            const GPathName folder(destination, GPathName(item.GetName()));
            CreateFolder(folder);
            PLinuxFileSystemImp::CopyFinderInfo(item, folder);
            CopyFolderContents(item, folder, overwrite);
        }
        else
        {
            try
            {
                GPathName copied;
                CopyFileToFolder(item, destination, copied, overwrite);
            }
            catch (const GException& e)
            {
                if (e.GetMessageID() != GMessageID::kDuplicate)
                    throw;
            }
        }
    }
}

void GFileSystem::CopyDatesRecursive(const GPathName& from, const GPathName& to)
{
    CopyBelow(from, to, CopyDates);
}

void GFileSystem::CopyPermissionsRecursive(const GPathName& from, const GPathName& to)
{
    CopyBelow(from, to, CopyPermissions);
}
