#include "server/app/GCVSDataFolder.h"

#include "foundation/errors/GCustomException.h"

#include <cerrno>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// "The initialization process failed." classifies the refusal.
constexpr int kInitialisationFailed = 42100011;

[[noreturn]] void Refuse(const std::string& what, const std::string& native, const std::string& reason)
{
    throw GCustomException(kInitialisationFailed,
                           what + " " + native + " is refused: " + reason +
                               ". The server's data folder and its files must belong to the user the "
                               "server runs as, must not be links, and must not be writable by their "
                               "group or by others.");
}

std::string ModeText(mode_t mode)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

// Whether the item exists; refuses it when it does and is not safe.
bool CheckItem(const std::string& what, const std::string& native, bool folder)
{
    struct stat status = {};
    if (::lstat(native.c_str(), &status) != 0)
    {
        if (errno == ENOENT)
            return false;
        Refuse(what, native, "it cannot be examined");
    }
    if (S_ISLNK(status.st_mode))
        Refuse(what, native, "it is a symbolic link");
    if (folder ? !S_ISDIR(status.st_mode) : !S_ISREG(status.st_mode))
        Refuse(what, native, folder ? "it is not a folder" : "it is not a regular file");
    const uid_t user = ::geteuid();
    if (status.st_uid != user)
        Refuse(what, native,
               "it belongs to user ID " + std::to_string(status.st_uid) + ", not to the server's user ID " +
                   std::to_string(user));
    if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        Refuse(what, native, "its group or others may write to it (mode " + ModeText(status.st_mode) + ")");
    return true;
}
} // namespace

void CheckDataFolder(const GPathName& folder, const std::vector<GPathName>& files)
{
    const std::string native = folder.GetNativeBytes();
    if (!CheckItem("The data folder", native, true))
        Refuse("The data folder", native, "it does not exist");
    for (const GPathName& file : files)
        CheckItem("The file", file.GetNativeBytes(), false);
}
