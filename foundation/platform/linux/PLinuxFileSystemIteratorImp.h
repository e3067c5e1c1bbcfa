#pragma once

#include <vector>

#include "foundation/core/GTable.h"
#include "foundation/files/GPathName.h"
#include "foundation/platform/linux/PLinuxFolderTrail.h"
#include "foundation/platform/linux/PLinuxListingEntry.h"

// The walking state of a folder iteration: one listing per folder on the
// current descent path, each taken when its folder is entered. The walk keeps
// them on its own stack, so a deep tree costs memory, never call depth, and
// it remembers which folders are on the path, so that a link back to one of
// them is not entered again.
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

    int GetState() const;
    void End();

private:
    // One folder on the descent path: its listing and how far it is walked.
    struct Level
    {
        GTable<PLinuxListingEntry> mListing;
        int mIndex = 0;
    };

    bool Decide(const GPathName& path, bool isFolder, bool isHidden, bool isAlias);
    // Lists the folder as a new level; false when it cannot be listed.
    bool Enter(const GPathName& folder);

    int mState;
    int mReportMask;
    int mDescendMask;
    GPathName mPendingAlias;
    std::vector<Level> mLevels;
    // The identities of the folders in mLevels, one each.
    PLinuxFolderTrail mTrail;
};
