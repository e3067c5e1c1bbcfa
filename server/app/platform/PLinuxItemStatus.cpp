/*
 * Turns one lstat call into a small value of kind, owner and permission bits, and gives the
 * effective user ID that an owner can be compared with.
 */
#include "server/app/platform/PLinuxItemStatus.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

PLinuxItemStatus PLinuxItemStatus::Read(const std::string& native)
{
    PLinuxItemStatus result;
    struct stat status = {};
    if (::lstat(native.c_str(), &status) != 0)
    {
        // Only ENOENT counts as missing. Any other failure, such as a parent folder that may not
        // be searched, gives unknown, with owner and mode left at 0.
        result.mKind = errno == ENOENT ? Kind::kMissing : Kind::kUnknown;
        return result;
    }
    if (S_ISLNK(status.st_mode))
        result.mKind = Kind::kLink;
    else if (S_ISDIR(status.st_mode))
        result.mKind = Kind::kFolder;
    else if (S_ISREG(status.st_mode))
        result.mKind = Kind::kRegularFile;
    else
        result.mKind = Kind::kOther;
    result.mOwner = status.st_uid;
    result.mMode = static_cast<unsigned>(status.st_mode & 07777);
    result.mWritableByGroupOrOthers = (status.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    return result;
}

uint32_t PLinuxItemStatus::GetProcessUser()
{
    return ::geteuid();
}
