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

PLinuxFileSystemIteratorImp::PLinuxFileSystemIteratorImp(const GPathName& inFolder, int inReportMask,
                                                         int inDescendMask)
    : mState(kEnded), mReportMask(inReportMask), mDescendMask(inDescendMask), mSubIterator(nullptr), mIndex(0)
{
    PLinuxFileSystemImp::CheckAbsolute(inFolder);
    if (PLinuxFileSystemImp::FolderExists(inFolder))
        Restart(inFolder);
}

PLinuxFileSystemIteratorImp::~PLinuxFileSystemIteratorImp()
{
    delete mSubIterator;
}

void PLinuxFileSystemIteratorImp::Restart(const GPathName& inFolder)
{
    mListing.RemoveAll();
    mIndex = 0;
    // A folder the system does not list is an empty walk.
    mState = PLinuxFileSystemImp::ListFolder(inFolder, mListing) ? kListing : kEnded;
}

bool PLinuxFileSystemIteratorImp::Decide(const GPathName& inPath, bool inIsFolder, bool inIsHidden,
                                         bool inIsAlias)
{
    const auto visible = [inIsHidden](int inMask) { return !inIsHidden || (inMask & 8) != 0; };
    if (inIsAlias)
    {
        if ((mDescendMask & 4) && visible(mDescendMask))
        {
            mPendingAlias = inPath;
            mState = kAliasPending;
        }
        else
        {
            mState = kListing;
        }
        return (mReportMask & 4) && visible(mReportMask);
    }
    if (inIsFolder)
    {
        if ((mDescendMask & 2) && visible(mDescendMask))
        {
            delete mSubIterator;
            mSubIterator = nullptr;
            mSubIterator = new PLinuxFileSystemIteratorImp(inPath, mReportMask, mDescendMask);
            mState = kInSubFolder;
        }
        else
        {
            mState = kListing;
        }
        return (mReportMask & 2) && visible(mReportMask);
    }
    mState = kListing;
    return (mReportMask & 1) && visible(mReportMask);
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
