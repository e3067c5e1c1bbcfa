/*
 * Keeps a stack of folder identities: Contains compares a candidate with those on it, and Push
 * adds one without looking for a duplicate, so the check has to come before the push.
 */
#include "foundation/platform/linux/PLinuxFolderTrail.h"

#include <sys/stat.h>

bool PLinuxFolderTrail::Identify(const GPathName& folder, Identity& outIdentity)
{
    struct stat status;
    // stat, not lstat, so a link gets the identity of its target.
    if (::stat(folder.GetNativeBytes().c_str(), &status) != 0)
        return false;
    outIdentity.mDevice = status.st_dev;
    outIdentity.mInode = status.st_ino;
    return true;
}

bool PLinuxFolderTrail::Contains(const GPathName& folder) const
{
    Identity identity;
    if (!Identify(folder, identity))
        return false;
    for (const Identity& each : mFolders)
        if (each == identity)
            return true;
    return false;
}

void PLinuxFolderTrail::Push(const GPathName& folder)
{
    Identity identity;
    Identify(folder, identity);
    mFolders.push_back(identity);
}
