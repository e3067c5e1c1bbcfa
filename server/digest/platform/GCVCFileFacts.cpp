/*
 * Fills a record with the kind, size and modification time of a path; the entry points narrow down
 * to one fstatat lookup, and a symbolic link is described by its target.
 */
#include "server/digest/GCVCFileFacts.h"

#include <fcntl.h>
#include <sys/stat.h>

bool GCVCFileFacts::Read(const GPathName& path, GCVCFileFacts& out)
{
    return ReadNative(path.GetNativeBytes(), out);
}

bool GCVCFileFacts::ReadNative(const std::string& native, GCVCFileFacts& out)
{
    out = GCVCFileFacts();
    // c_str() would end at an embedded NUL, so such a path would name another file.
    if (native.empty() || native.find('\0') != std::string::npos)
        return false;
    return ReadInFolder(AT_FDCWD, native.c_str(), out);
}

bool GCVCFileFacts::ReadInFolder(int folder, const char* name, GCVCFileFacts& out)
{
    out = GCVCFileFacts();
    // Most items are no links: their own status is the one wanted.
    struct stat status;
    if (::fstatat(folder, name, &status, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    if (S_ISLNK(status.st_mode))
    {
        // Flags of 0 follow the link, so a dangling one fails here and gives false.
        if (::fstatat(folder, name, &status, 0) != 0)
            return false;
        out.mIsLink = true;
    }
    if (S_ISREG(status.st_mode))
        out.mKind = kRegularFile;
    else if (S_ISDIR(status.st_mode))
        out.mKind = kFolder;
    else
        out.mKind = kOther;
    out.mSize = static_cast<long long>(status.st_size);
    out.mModifiedSeconds = static_cast<long long>(status.st_mtim.tv_sec);
    out.mModifiedNanoseconds = static_cast<long>(status.st_mtim.tv_nsec);
    return true;
}
