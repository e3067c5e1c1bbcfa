#pragma once

#include <vector>

#include "foundation/files/GPathName.h"

// The folders on a descent path, known by device and inode, so that a walk
// that follows links (or crosses a bind mount) never enters a folder it is
// already inside. The folder walk, the recursive copy and the selective
// deletion share it.
class PLinuxFolderTrail
{
public:
    struct Identity
    {
        unsigned long long mDevice = 0;
        unsigned long long mInode = 0;
        bool operator==(const Identity&) const = default;
    };

    // The folder's identity, links followed; false when it cannot be reached.
    static bool Identify(const GPathName& folder, Identity& outIdentity);

    // True when the folder (links followed) is on the trail.
    bool Contains(const GPathName& folder) const;
    // Puts the folder on the trail; one that cannot be reached gets an
    // identity that matches nothing.
    void Push(const GPathName& folder);
    void Pop() { mFolders.pop_back(); }
    void Clear() { mFolders.clear(); }

private:
    std::vector<Identity> mFolders;
};
