#include "foundation/platform/linux/PLinuxFileSystemIteratorImp.h"

#include "foundation/platform/linux/PLinuxFileSystemImp.h"

namespace
{
bool IsHiddenChecked(const GPathName& path)
{
    PLinuxFileSystemImp::CheckAbsolute(path);
    return PLinuxFileSystemImp::IsHidden(path);
}
} // namespace

PLinuxFileSystemIteratorImp::PLinuxFileSystemIteratorImp()
    : mState(kEnded), mReportMask(0), mDescendMask(0), mSubIterator(nullptr), mIndex(0)
{
}

PLinuxFileSystemIteratorImp::PLinuxFileSystemIteratorImp(const GPathName& folder, int reportMask,
                                                         int descendMask)
    : mState(kEnded), mReportMask(reportMask), mDescendMask(descendMask), mSubIterator(nullptr), mIndex(0)
{
    PLinuxFileSystemImp::CheckAbsolute(folder);
    if (PLinuxFileSystemImp::FolderExists(folder))
        Restart(folder);
}

PLinuxFileSystemIteratorImp::~PLinuxFileSystemIteratorImp()
{
    delete mSubIterator;
}

void PLinuxFileSystemIteratorImp::Restart(const GPathName& folder)
{
    mListing.RemoveAll();
    mIndex = 0;
    // A folder the system does not list is an empty walk.
    mState = PLinuxFileSystemImp::ListFolder(folder, mListing) ? kListing : kEnded;
}

bool PLinuxFileSystemIteratorImp::Decide(const GPathName& path, bool isFolder, bool isHidden, bool isAlias)
{
    const auto visible = [isHidden](int mask) { return !isHidden || (mask & kHiddenItems) != 0; };
    if (isAlias)
    {
        if ((mDescendMask & kAliases) && visible(mDescendMask))
        {
            mPendingAlias = path;
            mState = kAliasPending;
        }
        else
        {
            mState = kListing;
        }
        return (mReportMask & kAliases) && visible(mReportMask);
    }
    if (isFolder)
    {
        if ((mDescendMask & kFolders) && visible(mDescendMask))
        {
            delete mSubIterator;
            mSubIterator = nullptr;
            mSubIterator = new PLinuxFileSystemIteratorImp(path, mReportMask, mDescendMask);
            mState = kInSubFolder;
        }
        else
        {
            mState = kListing;
        }
        return (mReportMask & kFolders) && visible(mReportMask);
    }
    mState = kListing;
    return (mReportMask & kFiles) && visible(mReportMask);
}

bool PLinuxFileSystemIteratorImp::Next(GPathName& outPath)
{
    for (;;)
    {
        switch (mState)
        {
        case kListing:
        {
            if (mIndex >= mListing.GetCount())
            {
                mState = kEnded;
                outPath.Clear();
                return false;
            }
            const PLinuxListingEntry& entry = mListing[mIndex++];
            outPath = entry.mPath;
            if (Decide(outPath, entry.mIsFolder, entry.mIsHidden, entry.mIsAlias))
                return true;
            break;
        }
        case kInSubFolder:
            if (mSubIterator != nullptr && mSubIterator->Next(outPath))
                return true;
            outPath.Clear();
            delete mSubIterator;
            mSubIterator = nullptr;
            mState = kListing;
            break;
        case kAliasPending:
        {
            mState = kListing;
            // A link whose target is gone is not entered.
            GPathName resolved;
            if (!PLinuxFileSystemImp::ResolveAlias(mPendingAlias, resolved) || resolved.IsEmpty())
                break;
            outPath = resolved;
            if (Decide(outPath, PLinuxFileSystemImp::FolderExistsNoThrow(resolved), IsHiddenChecked(resolved),
                       false))
                return true;
            break;
        }
        default:
            outPath.Clear();
            return false;
        }
    }
}
