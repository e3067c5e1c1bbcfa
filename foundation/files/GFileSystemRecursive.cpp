#include "foundation/files/GFileSystem.h"

#include "foundation/core/GDateTime.h"
#include "foundation/core/GTable.h"
#include "foundation/errors/GExceptionContextScope.h"
#include "foundation/errors/GMessageID.h"
#include "foundation/errors/GSimpleException.h"
#include "foundation/files/GFileSystemIterator.h"
#include "foundation/platform/linux/PLinuxFileSystemImp.h"
#include "foundation/platform/linux/PLinuxFolderTrail.h"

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
// folder's contents before the folder itself. Links are passed over: their
// targets are items of their own, or lie outside the tree. A folder already
// on the trail is not entered again.
void CopyBelow(const GPathName& from, const GPathName& to, void (*copy)(const GPathName&, const GPathName&),
               PLinuxFolderTrail& trail)
{
    GFileSystem::CheckPath(from);
    GFileSystem::CheckPath(to);
    GTable<GPathName> items;
    ListItems(from, items);
    trail.Push(from);
    for (int i = 0; i < items.GetCount(); ++i)
    {
        if (GFileSystem::IsAlias(items[i]))
            continue;
        const GPathName other(to, GPathName(items[i].GetName()));
        if (GFileSystem::FolderExists(items[i]) && !trail.Contains(items[i]))
            CopyBelow(items[i], other, copy, trail);
        copy(items[i], other);
    }
    trail.Pop();
}

// A selective deletion. It keeps the folders it is inside on a trail, so that
// a link back to one of them (followed with kDescendIntoFolderAliases) is
// removed as a link instead of being entered again.
class TreeDeletion
{
public:
    TreeDeletion(int kinds, int options) : mKinds(kinds), mOptions(options) {}

    bool DeleteContents(const GPathName& folder);

private:
    bool DeleteFolderItem(const GPathName& item, bool isAlias, bool hidden);

    const int mKinds;
    const int mOptions;
    PLinuxFolderTrail mTrail;
};

bool TreeDeletion::DeleteContents(const GPathName& folder)
{
    GTable<GPathName> items;
    ListItems(folder, items);
    mTrail.Push(folder);

    bool result = true;
    for (int i = 0; i < items.GetCount(); ++i)
    {
        const GPathName& item = items[i];
        const bool isAlias = GFileSystem::IsAlias(item);
        const bool hidden = GFileSystem::IsHidden(item);
        if (GFileSystem::FolderExists(item))
        {
            if (!DeleteFolderItem(item, isAlias, hidden))
                result = false;
        }
        else if (GFileSystem::FileExists(item))
        {
            if (item.GetName() == GString(".DS_Store"))
                GFileSystem::DeleteFile(item);
            else if ((mKinds & (isAlias ? GFileSystemIterator::kAliases : GFileSystemIterator::kFiles)) &&
                     ((mKinds & GFileSystemIterator::kHiddenItems) || !hidden))
                GFileSystem::DeleteFile(item);
            else
                result = false;
        }
        else if ((mKinds & GFileSystemIterator::kAliases) && isAlias)
        {
            GPathName unlinked;
            PLinuxFileSystemImp::UnlinkFile(item, unlinked);
        }
    }
    mTrail.Pop();
    return result;
}

// True when nothing that was asked about remains of the folder (or link).
bool TreeDeletion::DeleteFolderItem(const GPathName& item, bool isAlias, bool hidden)
{
    const int kind = isAlias ? GFileSystemIterator::kAliases : GFileSystemIterator::kFolders;
    const bool allowed = !hidden || (mKinds & GFileSystemIterator::kHiddenItems);
    if (!(mOptions & kind))
    {
        if (!(mKinds & kind))
            return false;
        // Without descending, a link goes as a link and a folder only when
        // it is empty.
        if (!allowed || (!isAlias && !IsEmptyFolder(item)))
            return false;
        GFileSystem::DeleteFolder(item);
        return true;
    }
    if (hidden && !(mOptions & GFileSystem::kDescendIntoHiddenFolders))
        return false;
    if (mTrail.Contains(item))
    {
        // A folder this deletion is already inside is emptied there; a link
        // to it goes as a link.
        if (!isAlias || !(mKinds & kind) || !allowed)
            return false;
        GFileSystem::DeleteFolder(item);
        return true;
    }
    if (!DeleteContents(item) || !(mKinds & kind) || !allowed)
        return false;
    if ((mOptions & GFileSystem::kDescendIntoFolderAliases) && isAlias)
    {
        const GPathName target = GFileSystem::ResolvePath(item);
        GFileSystem::DeleteFolder(item);
        GFileSystem::DeleteFolder(target);
    }
    else
    {
        GFileSystem::DeleteFolder(item);
    }
    return true;
}

// A folder copy. Links are copied as links; a folder already on the trail
// (the source folders being copied and the folders written to) is not
// entered again; on failure, Undo removes what this copy made. Merging
// (CopyFolderContents) writes into existing folders, keeps existing files,
// and leaves dates and permissions of the folders alone.
class TreeCopy
{
public:
    TreeCopy(bool overwrite, bool merge) : mOverwrite(overwrite), mMerge(merge) {}

    // Copies source as target; the parent of target exists. parentMade says
    // whether the parent was made by this copy.
    void CopyFolder(const GPathName& source, const GPathName& target, bool parentMade);
    // Makes the folder when it is missing; true when this copy made it.
    bool MakeFolder(const GPathName& folder, bool parentMade);
    // Copies the items of from into the existing folder to.
    void CopyItems(const GPathName& from, const GPathName& to, bool toMade);
    void Undo() noexcept;

private:
    void CopyItem(const GPathName& item, const GPathName& to, bool toMade);
    // Runs the copy of one file or link; a merge keeps what is already there.
    template <typename Copy> void CopyLeaf(const GPathName& target, bool toMade, Copy copy);

    const bool mOverwrite;
    const bool mMerge;
    PLinuxFolderTrail mTrail;
    // The items made in folders that were there before, oldest first; what
    // lies below them was made too.
    std::vector<GPathName> mMade;
};

void TreeCopy::CopyFolder(const GPathName& source, const GPathName& target, bool parentMade)
{
    const bool made = MakeFolder(target, parentMade);
    if (!made && !mMerge && !mOverwrite)
    {
        GExceptionContextScope scope(target);
        throw GSimpleException(GMessageID::kDestinationExists);
    }
    PLinuxFileSystemImp::CopyFinderInfo(source, target);
    CopyItems(source, target, made || parentMade);
    if (mMerge)
        return;
    GFileSystem::CopyDates(source, target);
    GFileSystem::CopyPermissions(source, target);
    if (GFileSystem::GetLockState(source) == PLinuxFileSystemImp::kLocked)
        GFileSystem::SetLocked(target, true);
}

bool TreeCopy::MakeFolder(const GPathName& folder, bool parentMade)
{
    const bool made = GFileSystem::CreateFolder(folder);
    if (made && !parentMade)
        mMade.push_back(folder);
    return made;
}

void TreeCopy::CopyItems(const GPathName& from, const GPathName& to, bool toMade)
{
    GTable<GPathName> items;
    ListItems(from, items);
    mTrail.Push(from);
    mTrail.Push(to);
    for (int i = 0; i < items.GetCount(); ++i)
        CopyItem(items[i], to, toMade);
    mTrail.Pop();
    mTrail.Pop();
}

void TreeCopy::CopyItem(const GPathName& item, const GPathName& to, bool toMade)
{
    const GPathName target(to, GPathName(item.GetName()));
    if (GFileSystem::IsAlias(item))
        CopyLeaf(target, toMade, [&] { GFileSystem::CopyFile(item, target, mOverwrite, false); });
    else if (!GFileSystem::FolderExists(item))
        CopyLeaf(target, toMade,
                 [&]
                 {
                     GPathName copied;
                     GFileSystem::CopyFileToFolder(item, to, copied, mOverwrite);
                 });
    else if (!mTrail.Contains(item))
        CopyFolder(item, target, toMade);
}

template <typename Copy> void TreeCopy::CopyLeaf(const GPathName& target, bool toMade, Copy copy)
{
    const bool existed = !toMade && PLinuxFileSystemImp::ItemExists(target);
    try
    {
        copy();
    }
    catch (const GException& e)
    {
        if (!mMerge || e.GetMessageID() != GMessageID::kDuplicate)
            throw;
        return;
    }
    if (!toMade && !existed)
        mMade.push_back(target);
}

void TreeCopy::Undo() noexcept
{
    for (auto made = mMade.rbegin(); made != mMade.rend(); ++made)
    {
        try
        {
            PLinuxFileSystemImp::RemoveItemTree(*made);
        }
        catch (...)
        {
        }
    }
    mMade.clear();
}

// Runs a copy and takes back what it made when it fails.
template <typename Run> void CopyOrUndo(TreeCopy& copy, Run run)
{
    try
    {
        run();
    }
    catch (...)
    {
        copy.Undo();
        throw;
    }
}

} // namespace

bool GFileSystem::DeleteFolderContents(const GPathName& folder, int kinds, int options)
{
    CheckPath(folder);
    TreeDeletion deletion(kinds, options);
    return deletion.DeleteContents(folder);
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
    TreeCopy copy(overwrite, false);
    CopyOrUndo(copy, [&] { copy.CopyFolder(source, outFolder, false); });
}

void GFileSystem::CopyFolderContents(const GPathName& source, const GPathName& destination, bool overwrite)
{
    CheckPath(source);
    CheckPath(destination);
    TreeCopy copy(overwrite, true);
    CopyOrUndo(copy, [&] { copy.CopyItems(source, destination, copy.MakeFolder(destination, false)); });
}

void GFileSystem::CopyDatesRecursive(const GPathName& from, const GPathName& to)
{
    PLinuxFolderTrail trail;
    CopyBelow(from, to, CopyDates, trail);
}

void GFileSystem::CopyPermissionsRecursive(const GPathName& from, const GPathName& to)
{
    PLinuxFolderTrail trail;
    CopyBelow(from, to, CopyPermissions, trail);
}
