#include "server/digest/GCVCFileFacts.h"

#include <sys/stat.h>

#include <string>

bool GCVCFileFacts::Read(const GPathName& path, GCVCFileFacts& out)
{
    out = GCVCFileFacts();
    const std::string native = path.GetNativeBytes();
    if (native.empty() || native.find('\0') != std::string::npos)
        return false;
    struct stat status;
    if (::stat(native.c_str(), &status) != 0)
        return false;
    if (S_ISREG(status.st_mode))
        out.kind = kRegularFile;
    else if (S_ISDIR(status.st_mode))
        out.kind = kFolder;
    else
        out.kind = kOther;
    out.size = static_cast<long long>(status.st_size);
    out.modifiedSeconds = static_cast<long long>(status.st_mtim.tv_sec);
    out.modifiedNanoseconds = static_cast<long>(status.st_mtim.tv_nsec);
    out.device = static_cast<unsigned long long>(status.st_dev);
    out.inode = static_cast<unsigned long long>(status.st_ino);
    return true;
}
