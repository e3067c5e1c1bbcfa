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
