/*
 * Moves a file or folder into a trash folder by renaming it, after writing a small info file that
 * records where it came from and when. MoveToTrash first picks a trash on the item's own device,
 * since a rename cannot cross file systems: the home trash when the devices match, otherwise one
 * at the top of the item's volume. It then claims a free name by creating the info file, writes
 * and syncs the record, and moves the item last. Errors go out through ThrowErrno, and a failure
 * after the claim removes the info file again.
 */
#include "foundation/platform/linux/PLinuxTrash.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/platform/linux/PLinuxFileSystemImp.h"
#include "foundation/platform/unix/PUNIXFileDescriptor.h"
#include "foundation/platform/unix/PUNIXRetry.h"
#include "foundation/platform/unix/PUNIXWriteAll.h"

namespace
{

std::string Join(const std::string& folder, const std::string& name)
{
    if (!folder.empty() && folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

// Meant for absolute paths: "/a/b" gives "/a", while "/a" and "/" both give "/", where the upward
// walks end.
std::string Parent(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string BaseName(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Creates the folder and the missing folders above it, each owner-only.
void MakeFolders(const std::string& path)
{
    struct stat status;
    if (::stat(path.c_str(), &status) == 0)
    {
        if (!S_ISDIR(status.st_mode))
            PLinuxFileSystemImp::ThrowErrno(ENOTDIR);
        return;
    }
    if (path != "/")
        MakeFolders(Parent(path));
    // Another process may have made the folder since the check, so EEXIST is accepted.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        PLinuxFileSystemImp::ThrowErrno(errno);
}

// A private trash folder must be a real folder of this user, not a link
// someone else planted.
void CheckPrivateFolder(const std::string& path)
{
    struct stat status;
    if (::lstat(path.c_str(), &status) != 0)
        PLinuxFileSystemImp::ThrowErrno(errno);
    if (!S_ISDIR(status.st_mode) || status.st_uid != ::geteuid())
        PLinuxFileSystemImp::ThrowErrno(EACCES);
}

std::string EscapePath(const std::string& path)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    // The unsigned type keeps bytes above 0x7F positive, so c >> 4 stays within the table: a blank
    // becomes %20 and the UTF-8 bytes C3 A9 become %C3%A9.
    for (unsigned char c : path)
    {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '/' || c == '-' || c == '_' || c == '.' || c == '!' || c == '~' || c == '*' ||
                           c == '\'' || c == '(' || c == ')';
        if (plain)
        {
            out += static_cast<char>(c);
        }
        else
        {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string RealPath(const std::string& path)
{
    char* real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr)
        PLinuxFileSystemImp::ThrowErrno(errno);
    std::string out(real);
    ::free(real);
    return out;
}

// The top folder of the volume that holds the path.
std::string TopFolder(const std::string& folder, dev_t device)
{
    // The folder must be a resolved path, or its textual parent might not be its real one. With a
    // disk mounted at /media/disk, "/media/disk/a/b" climbs to "/media/disk" and stops, as
    // "/media" is on another device.
    std::string current = folder;
    while (current != "/")
    {
        const std::string parent = Parent(current);
        struct stat status;
        if (::stat(parent.c_str(), &status) != 0 || status.st_dev != device)
            break;
        current = parent;
    }
    return current;
}

} // namespace

std::string PLinuxTrash::GetHome()
{
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/')
        return home;
    if (const passwd* entry = ::getpwuid(::getuid()))
        if (entry->pw_dir != nullptr)
            return entry->pw_dir;
    return "/";
}

std::string PLinuxTrash::GetDataHome()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data != nullptr && data[0] == '/')
        return data;
    return Join(GetHome(), ".local/share");
}

std::string PLinuxTrash::GetHomeTrash()
{
    return Join(GetDataHome(), "Trash");
}

std::string PLinuxTrash::MoveToTrash(const std::string& path)
{
    struct stat item;
    if (::lstat(path.c_str(), &item) != 0)
        PLinuxFileSystemImp::ThrowErrno(errno);
    // Only the parent is resolved. Were the whole path resolved, trashing a symbolic link would
    // record its target instead of the link.
    const std::string folder = RealPath(Parent(path));
    const std::string name = BaseName(path);
    // A path ending in a slash leaves an empty name and is refused with EINVAL.
    if (name.empty() || name == "." || name == "..")
        PLinuxFileSystemImp::ThrowErrno(EINVAL);

    std::string trash = GetHomeTrash();
    MakeFolders(trash);
    std::string recordedPath = Join(folder, name);
    struct stat trashStatus;
    if (::stat(trash.c_str(), &trashStatus) != 0)
        PLinuxFileSystemImp::ThrowErrno(errno);
    if (trashStatus.st_dev != item.st_dev)
    {
        const std::string top = TopFolder(folder, item.st_dev);
        const std::string shared = Join(top, ".Trash");
        struct stat sharedStatus;
        const std::string uid = std::to_string(::geteuid());
        // A shared .Trash counts only as a real folder with the sticky bit, which keeps ordinary
        // users from renaming or deleting each other's entries. User 1000 then gets .Trash/1000,
        // otherwise .Trash-1000.
        if (::lstat(shared.c_str(), &sharedStatus) == 0 && S_ISDIR(sharedStatus.st_mode) &&
            (sharedStatus.st_mode & S_ISVTX) != 0)
        {
            trash = Join(shared, uid);
        }
        else
        {
            trash = Join(top, ".Trash-" + uid);
        }
        if (::mkdir(trash.c_str(), 0700) != 0 && errno != EEXIST)
            PLinuxFileSystemImp::ThrowErrno(errno);
        CheckPrivateFolder(trash);
        // Items in a volume's own trash are recorded relative to its top.
        recordedPath = recordedPath.substr(top == "/" ? 1 : top.size() + 1);
    }
    const std::string files = Join(trash, "files");
    const std::string info = Join(trash, "info");
    MakeFolders(files);
    MakeFolders(info);

    char date[32];
    const time_t now = ::time(nullptr);
    struct tm local;
    ::localtime_r(&now, &local);
    std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
    const std::string record =
        "[Trash Info]\nPath=" + EscapePath(recordedPath) + "\nDeletionDate=" + date + "\n";

    for (int attempt = 1; attempt < 100000; ++attempt)
    {
        // Tries name, name.2, name.3 and so on to name.99999 before giving up with EEXIST.
        const std::string candidate = attempt == 1 ? name : name + "." + std::to_string(attempt);
        const std::string infoPath = Join(info, candidate + ".trashinfo");
        const std::string target = Join(files, candidate);
        // The info file is the reservation of the name.
        PUNIXFileDescriptor fd(
            PUNIXRetry(::open, infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (!fd.IsValid())
        {
            if (errno == EEXIST)
                continue;
            PLinuxFileSystemImp::ThrowErrno(errno);
        }
        struct stat existing;
        if (::lstat(target.c_str(), &existing) == 0)
        {
            // A stray item without info file holds this name; try the next.
            fd.Close();
            ::unlink(infoPath.c_str());
            continue;
        }
        int writeError = PUNIXWriteAll(fd.Get(), record.data(), record.size());
        if (writeError == 0 && PUNIXRetry(::fsync, fd.Get()) != 0)
            writeError = errno;
        // Some write errors appear only on close, so its result counts as well.
        if (writeError == 0)
            writeError = fd.Close();
        // Serves the error paths, which skip the close above.
        fd.Close();
        if (writeError != 0)
        {
            ::unlink(infoPath.c_str());
            PLinuxFileSystemImp::ThrowErrno(writeError);
        }
        // RENAME_NOREPLACE fails rather than overwrite an item that appeared after the lstat.
        // EINVAL or ENOSYS can mean that the file system or kernel lacks the flag, and plain
        // rename takes over.
        int moved = ::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
        if (moved != 0 && (errno == EINVAL || errno == ENOSYS))
            moved = ::rename(path.c_str(), target.c_str());
        if (moved != 0)
        {
            // unlink may change errno, so the cause of the failed move is kept first.
            const int error = errno;
            ::unlink(infoPath.c_str());
            PLinuxFileSystemImp::ThrowErrno(error);
        }
        return target;
    }
    PLinuxFileSystemImp::ThrowErrno(EEXIST);
}
