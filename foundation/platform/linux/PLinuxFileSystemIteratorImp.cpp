#include "foundation/platform/linux/PLinuxFileSystemIteratorImp.h"

#include "foundation/errors/GExceptionContextScope.h"
#include "foundation/platform/linux/PLinuxFileSystemImp.h"

namespace
{
bool IsHiddenChecked(const GPathName& path)
{
    PLinuxFileSystemImp::CheckAbsolute(path);
    return PLinuxFileSystemImp::IsHidden(path);
}

// The resolver's status for a target that is gone or a loop of links.
constexpr int16_t kNotFound = -43;
} // namespace

PLinuxFileSystemIteratorImp::PLinuxFileSystemIteratorImp() : mState(kEnded), mReportMask(0), mDescendMask(0)
{
}

PLinuxFileSystemIteratorImp::PLinuxFileSystemIteratorImp(const GPathName& folder, int reportMask,
                                                         int descendMask)
    : mState(kEnded), mReportMask(reportMask), mDescendMask(descendMask)
{
    PLinuxFileSystemImp::CheckAbsolute(folder);
    if (PLinuxFileSystemImp::FolderExists(folder))
        Restart(folder);
}

PLinuxFileSystemIteratorImp::~PLinuxFileSystemIteratorImp() = default;

int PLinuxFileSystemIteratorImp::GetState() const
{
    if (mState == kListing && mLevels.size() > 1)
        return kInSubFolder;
    return mState;
}

void PLinuxFileSystemIteratorImp::End()
{
    mState = kEnded;
    mLevels.clear();
    mTrail.Clear();
}

void PLinuxFileSystemIteratorImp::Restart(const GPathName& folder)
{
    mLevels.clear();
    mTrail.Clear();
    // A folder the system does not list is an empty walk.
    mState = Enter(folder) ? kListing : kEnded;
}

bool PLinuxFileSystemIteratorImp::Enter(const GPathName& folder)
{
    Level level;
    if (!PLinuxFileSystemImp::ListFolder(folder, level.mListing))
        return false;
    mLevels.push_back(std::move(level));
    mTrail.Push(folder);
    return true;
}

bool PLinuxFileSystemIteratorImp::Decide(const GPathName& path, bool isFolder, bool isHidden, bool isAlias)
{
    const auto visible = [isHidden](int mask) { return !isHidden || (mask & kHiddenItems) != 0; };
    mState = kListing;
    if (isAlias)
    {
        if ((mDescendMask & kAliases) && visible(mDescendMask))
        {
            mPendingAlias = path;
            mState = kAliasPending;
        }
        return (mReportMask & kAliases) && visible(mReportMask);
    }
    if (isFolder)
    {
        // A folder already on the path (a bind mount of an ancestor) is
        // reported but not walked a second time.
        if ((mDescendMask & kFolders) && visible(mDescendMask) && !mTrail.Contains(path))
            Enter(path);
        return (mReportMask & kFolders) && visible(mReportMask);
    }
    return (mReportMask & kFiles) && visible(mReportMask);
}

bool PLinuxFileSystemIteratorImp::Next(GPathName& outPath)
{
    for (;;)
    {
        if (mState == kAliasPending)
        {
            mState = kListing;
            GPathName resolved;
            bool aliasMet = false;
            const int16_t status = PLinuxFileSystemImp::ResolvePathStatus(mPendingAlias, resolved, aliasMet);
            // A link whose target is gone, a loop of links, and a link back to
            // a folder being walked are not entered.
            if (status == kNotFound || resolved.IsEmpty())
                continue;
            if (status != 0)
            {
                GExceptionContextScope scope(mPendingAlias);
                PLinuxFileSystemImp::ThrowStatusError(status);
            }
            const bool isFolder = PLinuxFileSystemImp::FolderExistsNoThrow(resolved);
            if (isFolder && mTrail.Contains(resolved))
                continue;
            outPath = resolved;
            if (Decide(outPath, isFolder, IsHiddenChecked(resolved), false))
                return true;
            continue;
        }
        if (mState != kListing || mLevels.empty())
        {
            mState = kEnded;
            outPath.Clear();
            return false;
        }
        Level& level = mLevels.back();
        if (level.mIndex >= level.mListing.GetCount())
        {
            mLevels.pop_back();
            mTrail.Pop();
            continue;
        }
        const PLinuxListingEntry& entry = level.mListing[level.mIndex++];
        outPath = entry.mPath;
        // Decide may push a level, so the entry is read before.
        const bool isFolder = entry.mIsFolder;
        const bool isHidden = entry.mIsHidden;
        const bool isAlias = entry.mIsAlias;
        if (Decide(outPath, isFolder, isHidden, isAlias))
            return true;
    }
}
