#include "foundation/platform/linux/PLinuxFileSystemIteratorImp.h"

#include <sys/stat.h>

#include "foundation/errors/GExceptionContextScope.h"
#include "foundation/files/GFileSystem.h"
#include "foundation/platform/linux/PLinuxFileSystemImp.h"

namespace
{
// The resolver's status for a target that is gone or a loop of links.
constexpr int16_t kNotFound = -43;

bool Identify(const GPathName& inFolder, unsigned long long& outDevice, unsigned long long& outInode)
{
    struct stat status;
    if (::stat(inFolder.GetNativeBytes().c_str(), &status) != 0)
        return false;
    outDevice = status.st_dev;
    outInode = status.st_ino;
    return true;
}
} // namespace

PLinuxFileSystemIteratorImp::PLinuxFileSystemIteratorImp() : mState(kEnded), mReportMask(0), mDescendMask(0)
{
}

PLinuxFileSystemIteratorImp::PLinuxFileSystemIteratorImp(const GPathName& inFolder, int inReportMask,
                                                         int inDescendMask)
    : mState(kEnded), mReportMask(inReportMask), mDescendMask(inDescendMask)
{
    if (GFileSystem::FolderExists(inFolder))
        Restart(inFolder);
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
}

void PLinuxFileSystemIteratorImp::Restart(const GPathName& inFolder)
{
    mLevels.clear();
    // A folder the system does not list is an empty walk.
    mState = Enter(inFolder) ? kListing : kEnded;
}

bool PLinuxFileSystemIteratorImp::Enter(const GPathName& inFolder)
{
    Level level;
    if (!PLinuxFileSystemImp::ListFolder(inFolder, level.mListing))
        return false;
    Identify(inFolder, level.mDevice, level.mInode);
    mLevels.push_back(std::move(level));
    return true;
}

bool PLinuxFileSystemIteratorImp::IsOnPath(const GPathName& inFolder) const
{
    unsigned long long device = 0;
    unsigned long long inode = 0;
    if (!Identify(inFolder, device, inode))
        return false;
    for (const Level& level : mLevels)
        if (level.mDevice == device && level.mInode == inode)
            return true;
    return false;
}

bool PLinuxFileSystemIteratorImp::Decide(const GPathName& inPath, bool inIsFolder, bool inIsHidden,
                                         bool inIsAlias)
{
    const auto visible = [inIsHidden](int inMask) { return !inIsHidden || (inMask & 8) != 0; };
    mState = kListing;
    if (inIsAlias)
    {
        if ((mDescendMask & 4) && visible(mDescendMask))
        {
            mPendingAlias = inPath;
            mState = kAliasPending;
        }
        return (mReportMask & 4) && visible(mReportMask);
    }
    if (inIsFolder)
    {
        // A folder already on the path (a bind mount of an ancestor) is
        // reported but not walked a second time.
        if ((mDescendMask & 2) && visible(mDescendMask) && !IsOnPath(inPath))
            Enter(inPath);
        return (mReportMask & 2) && visible(mReportMask);
    }
    return (mReportMask & 1) && visible(mReportMask);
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
            const bool isFolder = GFileSystem::FolderExistsNoThrow(resolved);
            if (isFolder && IsOnPath(resolved))
                continue;
            outPath = resolved;
            if (Decide(outPath, isFolder, GFileSystem::IsHidden(resolved), false))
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
