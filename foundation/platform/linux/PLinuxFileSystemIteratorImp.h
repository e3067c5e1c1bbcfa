#pragma once

#include "foundation/core/GTable.h"
#include "foundation/files/GPathName.h"
#include "foundation/platform/linux/PLinuxListingEntry.h"

// The walking state of a folder iteration: the folder's listing, taken when
// the folder is entered, and the sub-iteration of the folder being walked.
class PLinuxFileSystemIteratorImp
{
public:
    // Kinds of items, combined into the report and descend masks (and the
    // kinds of a selective deletion).
    enum ItemKind : int
    {
        kFiles = 1,
        kFolders = 2,
        kAliases = 4,     // symbolic links
        kHiddenItems = 8, // names starting with '.'
        kAllItems = -1,
    };

    PLinuxFileSystemIteratorImp();
    PLinuxFileSystemIteratorImp(const GPathName& folder, int reportMask, int descendMask);
    virtual ~PLinuxFileSystemIteratorImp();

    PLinuxFileSystemIteratorImp(const PLinuxFileSystemIteratorImp&) = delete;
    PLinuxFileSystemIteratorImp& operator=(const PLinuxFileSystemIteratorImp&) = delete;

    // The next reportable item; false at the end.
    bool Next(GPathName& outPath);
    // Lists folder again and starts over.
    void Restart(const GPathName& folder);

protected:
    enum State
    {
        kListing = 0,
        kInSubFolder = 1,
        kAliasPending = 2,
        kEnded = 3
    };

    int GetState() const { return mState; }
    void End() { mState = kEnded; }

private:
    bool Decide(const GPathName& path, bool isFolder, bool isHidden, bool isAlias);

    int mState;
    int mReportMask;
    int mDescendMask;
    GPathName mPendingAlias;
    PLinuxFileSystemIteratorImp* mSubIterator;
    GTable<PLinuxListingEntry> mListing;
    int mIndex;
};
