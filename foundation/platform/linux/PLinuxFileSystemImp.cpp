/*
 * Creates, deletes, renames, moves, copies, links and lists items on Linux through system calls,
 * and turns their error numbers into exceptions by way of two tables. Paths are examined by
 * Resolve, which follows links component by component and yields a status with the resolved path;
 * FolderExists and FileExists turn that status into answers that most changing operations ask for
 * first. CopyItem and RemoveTree do the recursive work, and a move falls back on copying and
 * removing when a rename does not do. DeleteFile, DeleteFolder and the moves lift an item's locked
 * flag first and restore it on failure.
 */
#include "foundation/platform/linux/PLinuxFileSystemImp.h"

#include <cerrno>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <linux/limits.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "foundation/core/GTable.h"
#include "foundation/errors/GException.h"
#include "foundation/errors/GExceptionContextScope.h"
#include "foundation/errors/GMessageID.h"
#include "foundation/errors/GSimpleException.h"
#include "foundation/platform/linux/PLinuxTrash.h"
#include "foundation/platform/unix/PUNIXFileDescriptor.h"
#include "foundation/platform/unix/PUNIXRetry.h"
#include "foundation/platform/unix/PUNIXSystemException.h"
#include "foundation/platform/unix/PUNIXWriteAll.h"

namespace
{

// The statuses this code names itself. Each has a row in kStatusMessages, so ThrowStatusError
// finds a message for it: kNotFound (-43) gives 40010, kDuplicate (-48) gives 40015.
constexpr int16_t kBadName = -37;
constexpr int16_t kNotFound = -43;
constexpr int16_t kDuplicate = -48;
constexpr int16_t kNoAccess = -5000;

// Resolution follows at most this many links, as the kernel does.
constexpr int kMaxLinkHops = 40;

struct StatusMessage
{
    int16_t status;
    int messageID;
};

// The message numbers run on from 40000 row by row, but the last row jumps to 40064, so a message
// cannot be computed from its position.
const StatusMessage kStatusMessages[] = {
    {-33, 40000},   {-34, 40001},   {-35, 40002},   {-36, 40003},   {-37, 40004},   {-38, 40005},
    {-39, 40006},   {-40, 40007},   {-41, 40008},   {-42, 40009},   {-43, 40010},   {-44, 40011},
    {-45, 40012},   {-46, 40013},   {-47, 40014},   {-48, 40015},   {-49, 40016},   {-50, 40017},
    {-51, 40018},   {-53, 40019},   {-54, 40020},   {-56, 40021},   {-57, 40022},   {-59, 40023},
    {-61, 40024},   {-120, 40025},  {-122, 40026},  {-123, 40027},  {-127, 40028},  {-503, 40029},
    {-1300, 40030}, {-1301, 40031}, {-1302, 40032}, {-1303, 40033}, {-1304, 40034}, {-1306, 40035},
    {-1309, 40036}, {-1310, 40037}, {-1401, 40038}, {-1402, 40039}, {-1403, 40040}, {-1404, 40041},
    {-1405, 40042}, {-1406, 40043}, {-1407, 40044}, {-1409, 40045}, {-1410, 40046}, {-1411, 40047},
    {-1421, 40048}, {-1422, 40049}, {-1423, 40050}, {-1424, 40051}, {-5000, 40064},
};

// The one mapping from system error numbers to file statuses.
struct ErrnoStatus
{
    int error;
    int16_t status;
};

// Every status on the right also has a row in kStatusMessages; keep it so when adding one, or
// ThrowErrno ends in the general exception instead of a specific message.
const ErrnoStatus kErrnoStatuses[] = {
    {ENOENT, -43},         // not found
    {EEXIST, -48},         // duplicate name
    {EACCES, -5000},       // no access
    {EPERM, -5000},        // no access
    {ENOSPC, -34},         // disk full
    {ENOTDIR, -120},       // a folder on the path is missing or a file
    {EISDIR, -1302},       // a folder where a file was expected
    {ENOTEMPTY, -47},      // folder not empty
    {EXDEV, -1303},        // different volumes
    {ENAMETOOLONG, -1410}, // name too long
    {EROFS, -46},          // volume locked through software
};

// Looks at the item itself: a link is described as a link, not as what it points to. On failure
// errno is left for the caller to read.
bool Lstat(const std::string& path, struct stat& status)
{
    return ::lstat(path.c_str(), &status) == 0;
}

// True for a link whose target is gone as well, because the link itself is there.
bool Reachable(const std::string& path)
{
    struct stat status;
    return Lstat(path, status);
}

// Adds no second slash, so joining "/" and "a" gives "/a". An empty folder gives the bare name.
std::string JoinNative(const std::string& folder, const std::string& name)
{
    if (folder.empty() || folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

// Works on the text alone. "/a/b" gives "/a"; "/a", "/" and a name without a slash all give "/",
// so a ".." at the root stays at the root.
std::string ParentNative(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0)
        return "/";
    return path.substr(0, slash);
}

// Empty parts are dropped, so doubled and trailing slashes vanish: "//a/b/" gives "a" and "b". "."
// and ".." are kept for Resolve to interpret.
std::deque<std::string> Components(const std::string& path)
{
    std::deque<std::string> parts;
    size_t start = 0;
    while (start <= path.size())
    {
        size_t at = path.find('/', start);
        if (at == std::string::npos)
            at = path.size();
        if (at > start)
            parts.push_back(path.substr(start, at - start));
        start = at + 1;
    }
    return parts;
}

bool ReadLink(const std::string& path, std::string& text)
{
    std::vector<char> buffer(512);
    for (;;)
    {
        const ssize_t length = ::readlink(path.c_str(), buffer.data(), buffer.size());
        if (length < 0)
            return false;
        // readlink cuts off a text that is too long without saying so. A result that fills the
        // buffer may therefore be cut, and the buffer doubles (512, 1024 and so on) until there is
        // room to spare.
        if (static_cast<size_t>(length) < buffer.size())
        {
            text.assign(buffer.data(), static_cast<size_t>(length));
            return true;
        }
        buffer.resize(buffer.size() * 2);
    }
}

// The names in a folder, read in full before the caller changes it.
std::vector<std::string> FolderNames(const std::string& path)
{
    DIR* folder = ::opendir(path.c_str());
    if (folder == nullptr)
        PLinuxFileSystemImp::ThrowErrno(errno);
    std::vector<std::string> names;
    while (dirent* entry = ::readdir(folder))
    {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        names.emplace_back(entry->d_name);
    }
    ::closedir(folder);
    return names;
}

// rename that never replaces an item already at the destination.
int RenameNoReplace(const std::string& from, const std::string& to)
{
    // The result is the error number itself, 0 for success, so callers need not read errno
    // afterwards.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // File systems without RENAME_NOREPLACE: test first, then rename.
    if (Reachable(to))
        return EEXIST;
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

GPathName Child(const GPathName& folder, const GString& name)
{
    GPathName relative;
    relative.SetNativePath(name);
    return GPathName(folder, relative);
}

// True when the folder is the item itself or lies below it, compared on the
// resolved forms so that links do not hide the nesting.
bool IsInsideNative(const std::string& folder, const std::string& item)
{
    if (folder.size() < item.size())
        return false;
    if (folder.compare(0, item.size(), item) != 0)
        return false;
    // A matching prefix is not enough: "/a/bc" begins with "/a/b" but is not inside it, since the
    // character after the prefix is "c" and not a slash. The root needs its own case because its
    // text already ends in the slash.
    return folder.size() == item.size() || folder[item.size()] == '/' || item == "/";
}

// Falls back to the path as given when it cannot be resolved, so callers get a usable text in
// either case. realpath allocates its result, which has to be freed here.
std::string RealPathOf(const std::string& path)
{
    char* real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr)
        return path;
    std::string out(real);
    ::free(real);
    return out;
}

// The resolved form of a path whose last component need not exist yet.
std::string RealTarget(const std::string& path)
{
    // Only the parent is resolved. With "/link" pointing to "/data", "/link/new" becomes
    // "/data/new" although "new" does not exist.
    const size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return JoinNative(RealPathOf(ParentNative(path)), name);
}

void CopyData(int from, int to)
{
    for (;;)
    {
        // Asks for up to 1 MiB at a time and may get less, hence the loop. The null offset makes
        // sendfile advance the source's own file position, which lets the read loop below take
        // over exactly where this one stopped.
        const ssize_t copied = PUNIXRetry(::sendfile, to, from, nullptr, 1 << 20);
        if (copied == 0)
            return;
        if (copied > 0)
            continue;
        // These two errors mean that sendfile does not serve this pair of files; the copy goes on
        // with read and write. Other errors end the copy.
        if (errno != EINVAL && errno != ENOSYS)
            PLinuxFileSystemImp::ThrowErrno(errno);
        break;
    }
    std::vector<char> buffer(1 << 16);
    for (;;)
    {
        const ssize_t got = PUNIXRetry(::read, from, buffer.data(), buffer.size());
        if (got == 0)
            return;
        if (got < 0)
            PLinuxFileSystemImp::ThrowErrno(errno);
        if (const int error = PUNIXWriteAll(to, buffer.data(), static_cast<size_t>(got)))
            PLinuxFileSystemImp::ThrowErrno(error);
    }
}

} // namespace

// ---------------------------------------------------------------- statuses

void PLinuxFileSystemImp::ThrowStatusError(int16_t status)
{
    // Status 0 means success and returns normally, so callers can pass a status through without
    // testing it. A status without a row still throws, with the general message.
    if (status == 0)
        return;
    for (const StatusMessage& entry : kStatusMessages)
        if (entry.status == status)
            throw GSimpleException(entry.messageID);
    throw GException(GMessageID::kGeneralException);
}

// Here 0 means that the error has no status of its own, not that nothing failed; ThrowErrno
// depends on this.
int16_t PLinuxFileSystemImp::StatusForErrno(int error)
{
    for (const ErrnoStatus& entry : kErrnoStatuses)
        if (entry.error == error)
            return entry.status;
    return 0;
}

// Never returns, since ThrowStatusError returns only for 0, which is excluded here. An error
// without a status, such as ELOOP, keeps its system number in the exception.
void PLinuxFileSystemImp::ThrowErrno(int error)
{
    const int16_t status = StatusForErrno(error);
    if (status != 0)
        ThrowStatusError(status);
    throw PUNIXSystemException(error);
}

void PLinuxFileSystemImp::CheckAbsolute(const GPathName& path)
{
    if (path.IsEmpty() || path.IsRelative())
        throw GSimpleException(40068);
}

namespace
{
// A question about an item as false, not an exception, when the path is not
// absolute or the item cannot be examined.
bool AskNoThrow(const GPathName& path, bool (*ask)(const GPathName&))
{
    if (path.IsEmpty() || path.IsRelative())
        return false;
    try
    {
        return ask(path);
    }
    catch (const GException&)
    {
        return false;
    }
}
} // namespace

bool PLinuxFileSystemImp::FolderExistsNoThrow(const GPathName& path)
{
    return AskNoThrow(path, &FolderExists);
}

bool PLinuxFileSystemImp::FileExistsNoThrow(const GPathName& path)
{
    return AskNoThrow(path, &FileExists);
}

std::string PLinuxFileSystemImp::NativeOf(const GPathName& path)
{
    std::string native = path.GetNativeBytes();
    // The system calls take the text up to the first null byte, so a path with one inside would
    // act on a different, shorter path. Such names are refused here.
    if (native.empty() || native.find('\0') != std::string::npos)
        ThrowStatusError(kBadName);
    return native;
}

// ---------------------------------------------------------------- resolver

int16_t PLinuxFileSystemImp::Resolve(const std::string& path, std::string& resolved, bool& aliasMet,
                                     bool& loop)
{
    // The result is filled in only after the whole path has been walked; each earlier return
    // leaves it untouched. Both flags are reset first, so they are valid on every return.
    aliasMet = false;
    loop = false;
    if (path.empty() || path.find('\0') != std::string::npos)
        return kBadName;
    std::string start = path;
    if (start[0] != '/')
    {
        GPathName current;
        GetCurrentFolder(current);
        start = JoinNative(current.GetNativeBytes(), start);
    }
    // The system takes no longer path; joining and examining one component
    // after the other would cost time in the square of its length.
    if (start.size() >= PATH_MAX)
        return StatusForErrno(ENAMETOOLONG);
    // Components still to be walked. The part already walked is in current, which holds no links,
    // dots or doubled slashes.
    std::deque<std::string> pending = Components(start);
    std::string current = "/";
    int hops = 0;
    // Below a missing component nothing exists: the rest is only joined.
    bool missing = false;
    while (!pending.empty())
    {
        const std::string part = std::move(pending.front());
        pending.pop_front();
        if (part == ".")
            continue;
        if (part == "..")
        {
            // Links before this point have already been replaced, so cutting the text leads to the
            // true parent folder.
            current = ParentNative(current);
            continue;
        }
        const std::string candidate = JoinNative(current, part);
        struct stat status = {};
        if (!missing && !Lstat(candidate, status))
            missing = true;
        else if (!missing && S_ISLNK(status.st_mode))
        {
            aliasMet = true;
            // stat follows the whole chain of links at once, so a link that leads nowhere is found
            // before its text is expanded.
            struct stat targetStatus;
            if (::stat(candidate.c_str(), &targetStatus) != 0)
            {
                // A link whose target is gone, or a loop of links.
                loop = errno == ELOOP;
                return kNotFound;
            }
            if (++hops > kMaxLinkHops)
            {
                loop = true;
                return kNotFound;
            }
            std::string target;
            if (!ReadLink(candidate, target))
                return kNotFound;
            std::deque<std::string> targetParts = Components(target);
            // The link's own parts go in front of what remains. For "/a/l/b" with l pointing to
            // "../c", current is "/a" and the parts left become "..", "c", "b", which ends at
            // "/c/b".
            pending.insert(pending.begin(), targetParts.begin(), targetParts.end());
            if (!target.empty() && target[0] == '/')
                current = "/";
            // The link's name is not added to current: a relative target starts from the folder
            // that holds the link, an absolute one from the root.
            continue;
        }
        current = candidate;
    }
    resolved = current;
    struct stat status;
    if (Lstat(resolved, status))
        return 0;
    // Saved now, because the Reachable call below can overwrite errno.
    const int error = errno;
    if (Reachable(start))
        return kNotFound;
    // A missing item and a refused access keep their statuses; any other
    // failure (a name too long, a loop in the kernel's own walk) is named
    // for what it is.
    if (error == ELOOP)
        loop = true;
    const int16_t named = StatusForErrno(error);
    if (error != ENOENT && error != ENOTDIR && named != 0)
        return named;
    // An item that is simply missing ends here with -5000, not with -43. FileExists and
    // ResolveAlias read -43 as a link that leads nowhere, so the two must stay apart.
    return kNoAccess;
}

// Passes the raw bytes instead of calling NativeOf, so an empty path comes back as the status
// kBadName and not as an exception.
PLinuxFileSystemImp::Resolution PLinuxFileSystemImp::ResolveItem(const GPathName& path)
{
    Resolution result;
    result.mStatus = Resolve(path.GetNativeBytes(), result.mPath, result.mAliasMet, result.mLoop);
    return result;
}

int16_t PLinuxFileSystemImp::ResolvePathStatus(const GPathName& path, GPathName& resolved, bool& aliasMet)
{
    // With a bad name neither output is touched. For a missing item the path is still filled in,
    // as far as it could be joined, next to the failing status.
    const Resolution found = ResolveItem(path);
    if (found.mStatus == kBadName)
        return found.mStatus;
    aliasMet = found.mAliasMet;
    if (!found.mPath.empty())
        resolved = GPathName::FromNativeBytes(found.mPath);
    return found.mStatus;
}

GPathName PLinuxFileSystemImp::ResolvePath(const GPathName& path)
{
    GExceptionContextScope scope(path);
    const Resolution found = ResolveItem(path);
    // Tested before the status: a loop also carries kNotFound, and the exception would otherwise
    // say only that the item was not found.
    if (found.mLoop)
        throw PUNIXSystemException(ELOOP);
    ThrowStatusError(found.mStatus);
    return GPathName::FromNativeBytes(found.mPath);
}

bool PLinuxFileSystemImp::ResolveAlias(const GPathName& path, GPathName& resolved)
{
    GExceptionContextScope scope(path);
    const Resolution found = ResolveItem(path);
    if (found.mLoop)
        throw PUNIXSystemException(ELOOP);
    // False has two meanings: a link that leads nowhere, where the output stays untouched, and a
    // path that met no link, where it is set. A link anywhere on the path counts, not just at its
    // end.
    if (found.mStatus == kNotFound)
        return false;
    ThrowStatusError(found.mStatus);
    resolved = GPathName::FromNativeBytes(found.mPath);
    return found.mAliasMet;
}

bool PLinuxFileSystemImp::FolderExists(const GPathName& path)
{
    GExceptionContextScope scope(path);
    const Resolution found = ResolveItem(path);
    // A missing folder and a broken link are plain answers. Other statuses throw, so an empty path
    // raises the bad-name message here, while FileExists answers false for it.
    if (found.mStatus == kNoAccess || found.mStatus == kNotFound || found.mStatus == -35)
        return false;
    ThrowStatusError(found.mStatus);
    struct stat info;
    if (::stat(found.mPath.c_str(), &info) != 0)
        throw GSimpleException(GMessageID::kCannotFind);
    // Links were followed, so a link to a folder counts as a folder. DeleteFolder needs its
    // separate IsAlias test for this reason.
    return S_ISDIR(info.st_mode);
}

bool PLinuxFileSystemImp::FileExists(const GPathName& path)
{
    GExceptionContextScope scope(path);
    const Resolution found = ResolveItem(path);
    if (found.mStatus == kNoAccess || found.mStatus == kBadName)
        return false;
    // A link whose target is gone is still an item that can be removed.
    if (found.mStatus == kNotFound)
        return true;
    struct stat info;
    // Anything that is not a folder counts as a file, devices and sockets included. A path that
    // was too long to resolve left mPath empty, so stat fails and the answer is false.
    return ::stat(found.mPath.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

bool PLinuxFileSystemImp::IsAlias(const GPathName& path)
{
    GExceptionContextScope scope(path);
    const std::string native = NativeOf(path);
    struct stat status;
    // Only the last component is looked at without following it; links earlier on the path are
    // followed by the kernel.
    if (Lstat(native, status))
        return S_ISLNK(status.st_mode);
    if (errno == ENOENT || errno == ENOTDIR)
        return false;
    ThrowErrno(errno);
}

// ---------------------------------------------------------------- creation

// A folder to create an item in: resolved when it exists, made when not.
// The folders made are added to made, when given.
GPathName PLinuxFileSystemImp::ReadyFolder(const GPathName& folder, std::vector<std::string>* made)
{
    bool folderExists = false;
    try
    {
        // A folder that cannot be examined is treated as missing. The attempt to create it then
        // raises the error that describes the problem.
        folderExists = FolderExists(folder);
    }
    catch (const GException&)
    {
        folderExists = false;
    }
    if (folderExists)
        return ResolvePath(folder);
    // MakeFolder and this method call each other up the path until a folder exists. Passing the
    // list on keeps one record for the whole chain, so the outermost CreateFolder can undo it;
    // without a list CreateFolder starts and undoes its own.
    if (made != nullptr)
        MakeFolder(folder, *made);
    else
        CreateFolder(folder);
    return folder;
}

bool PLinuxFileSystemImp::CreateFile(const GPathName& path)
{
    GExceptionContextScope scope(path);
    const GPathName target = Child(ReadyFolder(path.GetParent()), path.GetName());
    const std::string native = NativeOf(target);

    int16_t status = 0;
    bool created = false;
    if (Reachable(native))
    {
        status = kDuplicate;
    }
    else
    {
        // O_EXCL covers an item that appears after the test above: the open then fails with EEXIST
        // and is handled as a duplicate, and nothing existing is opened or emptied.
        const PUNIXFileDescriptor fd(
            PUNIXRetry(::open, native.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (!fd.IsValid())
        {
            if (errno != EEXIST)
                ThrowErrno(errno);
            status = kDuplicate;
        }
        else
        {
            // umask can only take bits away; make the mode exactly owner-only.
            ::fchmod(fd.Get(), 0600);
            created = true;
        }
    }
    // A file already there is no error; the method returns false and leaves it as it is. A folder
    // of that name fails the test and raises the duplicate error.
    if (status == kDuplicate && FileExists(target))
        status = 0;
    ThrowStatusError(status);
    return created;
}

bool PLinuxFileSystemImp::CreateFolder(const GPathName& path)
{
    // Parents come before children in this list, so the undo below walks it backwards: with "/a"
    // and "/a/b" made, "/a/b" goes first. rmdir takes only empty folders, so one that something
    // else has filled meanwhile stays.
    std::vector<std::string> made;
    try
    {
        return MakeFolder(path, made);
    }
    catch (...)
    {
        // A failure part-way leaves none of the folders this call made.
        for (auto folder = made.rbegin(); folder != made.rend(); ++folder)
            ::rmdir(folder->c_str());
        throw;
    }
}

bool PLinuxFileSystemImp::MakeFolder(const GPathName& path, std::vector<std::string>& made)
{
    GExceptionContextScope scope(path);
    if (!path.IsAbsolute())
        throw GSimpleException(GMessageID::kInvalidPath);
    GPathName folder = path.GetParent();
    // Stops the climb where a path is its own parent. Otherwise the parent is made ready first,
    // which adds the new parents to the list before this folder.
    if (folder != path)
        folder = ReadyFolder(folder, &made);
    if (path.GetNativeBytes() == "/" || !path.HasName())
        return false;
    // Built on the resolved parent when that existed, so the path recorded for the undo does not
    // depend on links in it.
    const GPathName target = Child(folder, path.GetName());
    const std::string native = NativeOf(target);

    int16_t status = 0;
    bool created = false;
    if (::mkdir(native.c_str(), 0700) == 0)
    {
        // Recorded directly after mkdir so that a later failure can undo it. The chmod gives back
        // owner bits that umask may have taken from 0700.
        made.push_back(native);
        ::chmod(native.c_str(), 0700);
        created = true;
    }
    else if (errno == EEXIST)
    {
        status = kDuplicate;
    }
    else
    {
        ThrowErrno(errno);
    }
    // FolderExists follows links, so a link to a folder also satisfies the request. A file of that
    // name raises the duplicate error.
    if (status == kDuplicate && FolderExists(target))
        status = 0;
    ThrowStatusError(status);
    return created;
}

bool PLinuxFileSystemImp::EnsureParentFolder(const GPathName& path)
{
    const GPathName folder = path.GetParent();
    // An exception while looking is dropped on purpose: CreateFolder then either succeeds or
    // reports the failure itself.
    try
    {
        if (FolderExists(folder))
            return true;
    }
    catch (const GException&)
    {
    }
    return CreateFolder(folder);
}

// ---------------------------------------------------------------- deletion

void PLinuxFileSystemImp::RemoveItem(const GPathName& path, bool& removed)
{
    removed = false;
    const std::string native = NativeOf(path);
    // The flag is lifted before unlink and put back if unlink fails, so a refused removal leaves
    // the item locked as before.
    const bool locked = ReadLockedFlag(native, false);
    if (locked)
        WriteLockedFlag(native, false, false);
    if (::unlink(native.c_str()) == 0)
    {
        removed = true;
        return;
    }
    // Saved before WriteLockedFlag, whose own calls may change errno. An item that is already gone
    // is no error; removed just stays false.
    const int error = errno;
    if (error == ENOENT)
        return;
    if (locked)
        WriteLockedFlag(native, true, false);
    ThrowErrno(error);
}

bool PLinuxFileSystemImp::DeleteFile(const GPathName& path)
{
    GExceptionContextScope scope(path);
    // FileExists follows links, so a link to a folder is not a file here and ends in the
    // kIsDirectory error below. DeleteFolder is the method that removes such a link.
    if (FileExists(path))
    {
        bool removed = false;
        RemoveItem(path, removed);
        return removed;
    }
    if (FolderExists(path))
        throw GSimpleException(GMessageID::kIsDirectory);
    return false;
}

void PLinuxFileSystemImp::RemoveTree(const std::string& path)
{
    struct stat status;
    if (!Lstat(path, status))
        ThrowErrno(errno);
    // The item was examined without following links, so a link inside the tree is unlinked itself
    // and the folder behind it is left alone.
    if (!S_ISDIR(status.st_mode))
    {
        if (::unlink(path.c_str()) != 0 && errno != ENOENT)
            ThrowErrno(errno);
        return;
    }
    // rmdir needs an empty folder, so the contents go first. An item that vanishes just before its
    // unlink or rmdir is accepted, as it had to go anyway.
    for (const std::string& name : FolderNames(path))
        RemoveTree(JoinNative(path, name));
    if (::rmdir(path.c_str()) != 0 && errno != ENOENT)
        ThrowErrno(errno);
}

bool PLinuxFileSystemImp::ItemExists(const GPathName& path)
{
    return Reachable(NativeOf(path));
}

void PLinuxFileSystemImp::RemoveItemTree(const GPathName& path)
{
    GExceptionContextScope scope(path);
    const std::string native = NativeOf(path);
    // RemoveTree throws for a missing path; this test makes the missing case a quiet success.
    if (Reachable(native))
        RemoveTree(native);
}

bool PLinuxFileSystemImp::DeleteFolder(const GPathName& path)
{
    GExceptionContextScope scope(path);
    if (!FolderExists(path))
    {
        if (FileExists(path))
            throw GSimpleException(GMessageID::kNotAFolder);
        return false;
    }
    // For a link to a folder only the link is removed; the folder it points to keeps its contents.
    if (IsAlias(path))
    {
        bool removed = false;
        RemoveItem(path, removed);
        return removed;
    }
    const std::string native = NativeOf(path);
    const bool locked = ReadLockedFlag(native, false);
    if (locked)
        WriteLockedFlag(native, false, false);
    struct stat status;
    int16_t result = 0;
    if (!Lstat(native, status) || !S_ISDIR(status.st_mode))
    {
        result = kNotFound;
    }
    else
    {
        try
        {
            RemoveTree(native);
        }
        catch (const GException& e)
        {
            // Not found and no access become the result false, while other errors go on as
            // exceptions. Either way part of the tree may be gone already, and the locked flag
            // returns only if the folder itself is still there.
            const int id = e.GetMessageID();
            if (id == GMessageID::kNotFound)
                result = kNotFound;
            else if (id == GMessageID::kNoAccess)
                result = kNoAccess;
            else
            {
                if (locked && Reachable(native))
                    WriteLockedFlag(native, true, false);
                throw;
            }
        }
    }
    if (result == kNotFound || result == kNoAccess)
    {
        if (locked && Reachable(native))
            WriteLockedFlag(native, true, false);
        return false;
    }
    return true;
}

bool PLinuxFileSystemImp::UnlinkFile(const GPathName& path, GPathName& unlinked)
{
    unlinked = path;
    try
    {
        const std::string native = NativeOf(path);
        if (::unlink(native.c_str()) == 0)
            return true;
        if (errno != ENAMETOOLONG)
            return false;
        // A path too long for unlink is first moved to the trash and unlinked at its place there.
        // The output then names the trash path, even when that second unlink fails.
        GPathName trashed;
        MoveToTrash(path, &trashed);
        unlinked = trashed;
        return ::unlink(NativeOf(trashed).c_str()) == 0;
    }
    catch (const GException&)
    {
        return false;
    }
}

void PLinuxFileSystemImp::MoveToTrash(const GPathName& path, GPathName* trashedPath)
{
    GExceptionContextScope scope(path);
    const std::string trashed = PLinuxTrash::MoveToTrash(NativeOf(path));
    if (trashedPath != nullptr)
        *trashedPath = GPathName::FromNativeBytes(trashed);
}

// ---------------------------------------------------------------- rename, move

void PLinuxFileSystemImp::RenameItem(GPathName& path, const GString& newName, bool folder)
{
    const GPathName target = Child(path.GetParent(), newName);
    GExceptionContextScope scope(GMessageID::kMovingContext, path, target);
    if (!(folder ? FolderExists(path) : FileExists(path)))
        throw GSimpleException(GMessageID::kNotFound);
    // The destination is not replaced: a name already taken comes back as EEXIST and raises the
    // duplicate message.
    const int error = RenameNoReplace(NativeOf(path), NativeOf(target));
    if (error != 0)
        ThrowErrno(error);
    // Changed only after the rename succeeded, so on an exception the caller's path still names
    // the item.
    path = target;
}

void PLinuxFileSystemImp::RenameFile(GPathName& path, const GString& newName)
{
    RenameItem(path, newName, false);
}

void PLinuxFileSystemImp::RenameFolder(GPathName& path, const GString& newName)
{
    RenameItem(path, newName, true);
}

// Where a move puts the source: inside the folder, made when missing. An
// item already there goes only when overwriting.
GPathName PLinuxFileSystemImp::MoveTarget(const GPathName& source, const GPathName& folder, bool overwrite)
{
    if (!FolderExists(folder))
    {
        // Nothing can be in the way in a folder that was just made, so the checks for an existing
        // target are skipped.
        CreateFolder(folder);
        return Child(folder, source.GetName());
    }
    const GPathName realFolder = IsAlias(folder) ? ResolvePath(folder) : folder;
    const GPathName target = Child(realFolder, source.GetName());
    GExceptionContextScope scope(target);
    if (FolderExists(target))
    {
        if (!overwrite)
            throw GSimpleException(GMessageID::kDuplicate);
        // If the target is a link to a folder, RemoveTree unlinks just the link.
        RemoveTree(NativeOf(target));
    }
    else if (FileExists(target))
    {
        if (!overwrite)
            throw GSimpleException(GMessageID::kDuplicate);
        DeleteFile(target);
    }
    return target;
}

// Called inside a catch block of a move's fallback: the source gets its
// locked flag back, and the original error goes on with its own type and the
// context it was raised in.
void PLinuxFileSystemImp::RethrowAfterFailedMove(bool locked, const std::string& source)
{
    if (locked && Reachable(source))
    {
        // A failure to restore the flag is dropped, so it cannot take the place of the error that
        // stopped the move.
        try
        {
            WriteLockedFlag(source, true, false);
        }
        catch (const GException&)
        {
        }
    }
    // The inner handler has ended by now, so this rethrows the move's error. It works only while a
    // handler is active; called from elsewhere it would end the program.
    throw;
}

void PLinuxFileSystemImp::MoveFile(const GPathName& source, const GPathName& folder, bool overwrite)
{
    GPathName destination;
    MoveFile(source, folder, destination, overwrite);
}

void PLinuxFileSystemImp::MoveFile(const GPathName& source, const GPathName& folder, GPathName& destination,
                                   bool overwrite)
{
    MoveItem(source, folder, destination, overwrite, false);
}

void PLinuxFileSystemImp::MoveFolder(const GPathName& source, const GPathName& folder, GPathName& destination,
                                     bool overwrite)
{
    MoveItem(source, folder, destination, overwrite, true);
}

void PLinuxFileSystemImp::MoveItem(const GPathName& source, const GPathName& folder, GPathName& destination,
                                   bool overwrite, bool isFolder)
{
    {
        GExceptionContextScope scope(source);
        // Asks for the opposite kind, so only an item of the wrong kind is refused here. A link
        // that leads nowhere is no folder and can go on as a file.
        if (isFolder ? FileExists(source) : FolderExists(source))
            throw GSimpleException(GMessageID::kNotFound);
    }
    const GPathName target = MoveTarget(source, folder, overwrite);
    // Set before anything is moved, so the caller learns the intended place even when the move
    // throws.
    destination = target;

    GExceptionContextScope scope(GMessageID::kMovingContext, source, target);
    const std::string from = NativeOf(source);
    const std::string to = NativeOf(target);
    // A folder cannot go inside itself: the kernel refuses the rename and a
    // copy would never end.
    if (isFolder && IsInsideNative(RealTarget(to), RealPathOf(from)))
        throw GSimpleException(GMessageID::kInvalidPath);
    const bool locked = ReadLockedFlag(from, false);
    if (locked)
        WriteLockedFlag(from, false, false);

    // A file counts as moved only when it is gone from its old place and
    // found at the new one.
    if (RenameNoReplace(from, to) != 0 || (!isFolder && (Reachable(from) || !Reachable(to))))
    {
        // Each failed rename leads here, not just one across volumes. If the copy cannot work
        // either, its exception describes why.
        try
        {
            if (isFolder)
                MoveFolderByCopy(from, to);
            else
                MoveFileByCopy(source, folder, overwrite, to);
        }
        catch (const GException&)
        {
            RethrowAfterFailedMove(locked, from);
        }
    }
    // The flag was lifted at the old place and is set again at the new one, after either way of
    // moving.
    if (locked)
        WriteLockedFlag(to, true, false);
}

void PLinuxFileSystemImp::MoveFileByCopy(const GPathName& source, const GPathName& folder, bool overwrite,
                                         const std::string& to)
{
    bool copied = false;
    try
    {
        GPathName copy;
        CopyFileToFolder(source, folder, copy, overwrite, false);
        // Set only once the copy is complete. If the copy failed because something else has the
        // name, the handler must not unlink that item.
        copied = true;
        DeleteFile(source);
    }
    catch (const GException&)
    {
        // A failed removal leaves the source whole, so the copy goes.
        if (copied)
            ::unlink(to.c_str());
        throw;
    }
}

void PLinuxFileSystemImp::MoveFolderByCopy(const std::string& from, const std::string& to)
{
    bool copied = false;
    try
    {
        CopyItem(from, to);
        // From here on the source may lose items, so the copy is no longer removed on failure.
        copied = true;
        RemoveTree(from);
    }
    catch (const GException&)
    {
        // A half-made copy goes; once the source is partly removed, the
        // complete copy is all that holds those items and stays.
        if (!copied && Reachable(to))
        {
            try
            {
                RemoveTree(to);
            }
            catch (const GException&)
            {
            }
        }
        throw;
    }
}

// ---------------------------------------------------------------- copying

void PLinuxFileSystemImp::CopyItem(const std::string& source, const std::string& destination)
{
    struct stat status;
    if (!Lstat(source, status))
        ThrowErrno(errno);
    // A link is copied as a link with the same text. A relative text is therefore read from the
    // new folder afterwards.
    if (S_ISLNK(status.st_mode))
    {
        std::string text;
        if (!ReadLink(source, text))
            ThrowErrno(errno);
        if (::symlink(text.c_str(), destination.c_str()) != 0)
            ThrowErrno(errno);
        return;
    }
    if (S_ISDIR(status.st_mode))
    {
        // Copying "/a" to "/a/b" would first make "/a/b", then find "b" when listing "/a" and copy
        // it to "/a/b/b", and so on without end.
        if (IsInsideNative(RealTarget(destination), RealPathOf(source)))
            throw GSimpleException(GMessageID::kInvalidPath);
        // Owner-only and writable while it is being filled, even if the source folder is
        // read-only. The source's permission bits follow after the contents, without set-ID and
        // sticky bits.
        if (::mkdir(destination.c_str(), 0700) != 0)
            ThrowErrno(errno);
        for (const std::string& name : FolderNames(source))
            CopyItem(JoinNative(source, name), JoinNative(destination, name));
        ::chmod(destination.c_str(), status.st_mode & 0777);
        // Set last, because each item created inside changes the folder's modification time.
        const struct timespec times[2] = {status.st_atim, status.st_mtim};
        ::utimensat(AT_FDCWD, destination.c_str(), times, AT_SYMLINK_NOFOLLOW);
        return;
    }
    // Pipes, sockets and devices are refused: reading one as a file could block or never end.
    if (!S_ISREG(status.st_mode))
        throw PUNIXSystemException(ENOTSUP);

    // The item was a regular file a moment ago; O_NOFOLLOW makes the open fail if a link has taken
    // its place since.
    PUNIXFileDescriptor from(PUNIXRetry(::open, source.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!from.IsValid())
        ThrowErrno(errno);
    // O_EXCL refuses to write into an existing file, and mode 0600 keeps the contents private
    // until the final permissions are set.
    PUNIXFileDescriptor to(
        PUNIXRetry(::open, destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!to.IsValid())
        ThrowErrno(errno);
    // Begins only after the destination was created here, so the unlink on failure cannot hit a
    // file that was there before.
    try
    {
        CopyData(from.Get(), to.Get());
        // The copy carries the source's permissions, never more.
        if (::fchmod(to.Get(), status.st_mode & 0777) != 0)
            ThrowErrno(errno);
        const struct timespec times[2] = {status.st_atim, status.st_mtim};
        ::futimens(to.Get(), times);
    }
    catch (...)
    {
        ::unlink(destination.c_str());
        throw;
    }
}

// A file already at a copy's target goes only when overwriting.
void PLinuxFileSystemImp::ClearFileTarget(const GPathName& target, bool overwrite)
{
    GExceptionContextScope scope(target);
    // A folder at the target is not a file and is left alone; the copy itself then fails with the
    // duplicate error.
    if (!FileExists(target))
        return;
    if (!overwrite)
        throw GSimpleException(GMessageID::kDuplicate);
    DeleteFile(target);
}

void PLinuxFileSystemImp::CopyFileToFolder(const GPathName& source, const GPathName& folder,
                                           GPathName& destination, bool overwrite, bool resolveSource)
{
    const GPathName item = resolveSource ? ResolvePath(source) : source;
    const GPathName realFolder = IsAlias(folder) ? ResolvePath(folder) : folder;
    // The name comes from the source as given, not from what it resolves to. With "/x/a" pointing
    // to "/y/b", copying into "/z" with resolveSource makes "/z/a" with the contents of b.
    const GPathName target = Child(realFolder, source.GetName());
    destination = target;
    ClearFileTarget(target, overwrite);
    EnsureParentFolder(target);
    GExceptionContextScope scope(item);
    CopyItem(NativeOf(item), NativeOf(target));
    // The copy starts unlocked whatever the source carried.
    WriteLockedFlag(NativeOf(target), false, false);
}

void PLinuxFileSystemImp::CopyFile(const GPathName& source, const GPathName& destination, bool overwrite,
                                   bool followLinks)
{
    GPathName target = destination;
    // With followLinks an existing link at the destination stays, and the item it leads to is the
    // one replaced.
    if (followLinks && FileExists(target))
        target = GetLinkTarget(target);
    ClearFileTarget(target, overwrite);
    GPathName from = source;
    GPathName linkText;
    if (followLinks)
        from = GetLinkTarget(from);
    else if (IsAlias(from))
        ReadSymbolicLink(from, linkText);

    // Text is present only if the source is a link that was not followed; the link is then made
    // anew instead of copying contents.
    if (linkText.IsEmpty())
    {
        EnsureParentFolder(target);
        GExceptionContextScope scope(from);
        CopyItem(NativeOf(from), NativeOf(target));
        WriteLockedFlag(NativeOf(target), false, false);
        // CopyItem carried the source's permissions over, so a copy of a read-only file needs its
        // write permission set afterwards.
        SetWritable(target, true);
    }
    else
    {
        CreateSymbolicLink(target, linkText);
    }
}

bool PLinuxFileSystemImp::ReplaceItem(const GPathName& item, const GPathName& replacement)
{
    GExceptionContextScope scope(GMessageID::kMovingContext, replacement, item);
    // A plain rename replaces an existing file in one step. There is no copy as a fallback, so
    // across volumes this raises the status -1303.
    if (::rename(NativeOf(replacement).c_str(), NativeOf(item).c_str()) != 0)
        ThrowErrno(errno);
    return true;
}

// ---------------------------------------------------------------- links

void PLinuxFileSystemImp::CreateAlias(const GPathName& alias, const GPathName& target)
{
    GExceptionContextScope scope(GMessageID::kCreatingAliasContext, alias, target);
    const std::string link = NativeOf(alias);
    const std::string text = NativeOf(target);
    // Any item in the way is refused, even a folder or a link that leads nowhere.
    if (Reachable(link))
        ThrowStatusError(kDuplicate);
    // The text is stored as it is and not checked, so the target need not exist.
    if (::symlink(text.c_str(), link.c_str()) != 0)
        ThrowErrno(errno);
}

void PLinuxFileSystemImp::CreateSymbolicLink(const GPathName& link, const GPathName& target)
{
    GExceptionContextScope scope(GMessageID::kCreatingAliasContext, link, target);
    // A folder of that name passes this test and is refused by symlink with EEXIST, which gives a
    // duplicate error too.
    if (FileExists(link))
        throw GSimpleException(GMessageID::kDuplicate);
    const std::string text = target.GetNativeBytes();
    if (text.empty() || text.find('\0') != std::string::npos)
        ThrowStatusError(kBadName);
    if (::symlink(text.c_str(), NativeOf(link).c_str()) != 0)
        ThrowErrno(errno);
}

GPathName PLinuxFileSystemImp::GetLinkTarget(const GPathName& path)
{
    GExceptionContextScope scope(path);
    const std::string native = NativeOf(path);
    struct stat status;
    if (!Lstat(native, status))
        return path;
    if (!S_ISLNK(status.st_mode))
        return path;
    std::string resolved;
    bool met = false;
    bool loop = false;
    // Normally follows the whole chain to the final item. If that fails, the link's own text is
    // used, one step only.
    if (Resolve(native, resolved, met, loop) == 0)
        return GPathName::FromNativeBytes(resolved);
    GPathName text;
    ReadSymbolicLink(path, text);
    if (text.IsEmpty())
        return path;
    // A relative text counts from the folder of the link: "b/c" in the link "/a/l" gives "/a/b/c".
    if (text.IsRelative())
        return GPathName(path.GetParent(), text);
    return text;
}

void PLinuxFileSystemImp::ReadSymbolicLink(const GPathName& path, GPathName& target)
{
    std::string text;
    if (!ReadLink(NativeOf(path), text))
    {
        // An empty target is the only sign that there was no link to read; GetLinkTarget and
        // CopyFile test for it.
        target.Clear();
        return;
    }
    target.SetNativeBytes(text.data(), text.size());
}

bool PLinuxFileSystemImp::IsInsideItem(const GPathName& path, const GPathName& folder)
{
    // The path's last component need not exist and is not followed if it is a link. An item counts
    // as inside itself.
    return IsInsideNative(RealTarget(NativeOf(path)), RealPathOf(NativeOf(folder)));
}

// ---------------------------------------------------------------- listing

bool PLinuxFileSystemImp::ListFolder(const GPathName& folder, GTable<PLinuxListingEntry>& entries)
{
    GExceptionContextScope scope(folder);
    const std::string native = NativeOf(folder);
    DIR* stream = ::opendir(native.c_str());
    // The table is left as it was when the folder cannot be opened; it is emptied only after the
    // whole listing has been read.
    if (stream == nullptr)
        return false;
    std::vector<PLinuxListingEntry> found;
    while (dirent* entry = ::readdir(stream))
    {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        PLinuxListingEntry item;
        const std::string itemPath = JoinNative(native, name);
        item.mPath = GPathName::FromNativeBytes(itemPath);
        unsigned char type = entry->d_type;
        // Some file systems do not tell the kind in the listing, so the item is examined itself.
        // If that fails too, it is listed as neither folder nor alias.
        if (type == DT_UNKNOWN)
        {
            struct stat status;
            if (Lstat(itemPath, status))
                type = S_ISDIR(status.st_mode) ? DT_DIR : S_ISLNK(status.st_mode) ? DT_LNK : DT_REG;
        }
        item.mIsFolder = type == DT_DIR;
        // Kinds are those of the items themselves, so a link to a folder is listed as an alias and
        // not as a folder.
        item.mIsAlias = type == DT_LNK;
        item.mIsHidden = name[0] == '.';
        found.push_back(std::move(item));
    }
    ::closedir(stream);
    entries.RemoveAll();
    for (const PLinuxListingEntry& item : found)
        entries.Append(item);
    return true;
}
