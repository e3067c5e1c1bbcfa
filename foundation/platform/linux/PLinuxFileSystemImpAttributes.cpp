// Item attributes of PLinuxFileSystemImp: the locked flag, lock state and
// in-use test, permissions, owners, dates, the hidden flag and the Finder
// information that Linux does not have.

#include "foundation/platform/linux/PLinuxFileSystemImp.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

#include "foundation/core/GDateTime.h"
#include "foundation/errors/GException.h"
#include "foundation/errors/GExceptionContextScope.h"
#include "foundation/errors/GMessageID.h"
#include "foundation/errors/GSimpleException.h"
#include "foundation/platform/unix/PUNIXSystemException.h"

namespace
{

// The mere presence of this attribute means locked; its value is not looked at. Linux accepts
// attributes of the "user." namespace on regular files and folders only, which is why
// WriteLockedFlag treats EPERM on other kinds of item separately.
constexpr const char* kLockedAttribute = "user.velmora.locked";

// The classes are bits, so WritePermissions and GetAccessClass accept several at once, such as
// kOwner | kGroup = 3. ReadPermissions takes exactly one of them.
enum
{
    kOwner = 1,
    kGroup = 2,
    kOthers = 4,
    // Not a permission class of its own: GetAccessClass replaces it with owner, group or others
    // for a given item, and ReadPermissions asks the kernel instead.
    kCurrentUser = 8
};

// With followLinks false the link itself is examined, so a dangling link still succeeds.
// ThrowErrno does not return, so a returned record has always been filled by the system.
struct stat StatOrThrow(const std::string& native, bool followLinks)
{
    struct stat status;
    const int result = followLinks ? ::stat(native.c_str(), &status) : ::lstat(native.c_str(), &status);
    if (result != 0)
        PLinuxFileSystemImp::ThrowErrno(errno);
    return status;
}

// The result has its links resolved already, so callers can pass it on with followLinks set.
// NativeOf raises 40004 when the resolved path has no bytes.
std::string ResolvedNative(const GPathName& path)
{
    return PLinuxFileSystemImp::NativeOf(PLinuxFileSystemImp::ResolvePath(path));
}

// If neither the item nor its folder can be queried, the answer is false, and LockStateOf then
// reports the item as writable.
bool OnReadOnlyVolume(const std::string& native)
{
    struct statvfs volume;
    if (::statvfs(native.c_str(), &volume) != 0)
    {
        // For an item that cannot be queried, the folder holding it stands in. "/a/b" has its last
        // slash at 2 and gives "/a"; "/a" has it at 0 and gives "/", because cutting there would
        // leave an empty path.
        const size_t slash = native.rfind('/');
        const std::string folder = slash == 0 || slash == std::string::npos ? "/" : native.substr(0, slash);
        if (::statvfs(folder.c_str(), &volume) != 0)
            return false;
    }
    return (volume.f_flag & ST_RDONLY) != 0;
}

// One state is returned, never a combination: the locked flag is tested first and hides a
// read-only volume. A missing item raises in ReadLockedFlag before the volume is looked at.
int LockStateOf(const std::string& native, bool followLinks)
{
    if (PLinuxFileSystemImp::ReadLockedFlag(native, followLinks))
        return PLinuxFileSystemImp::kLocked;
    return OnReadOnlyVolume(native) ? PLinuxFileSystemImp::kReadOnlyVolume : PLinuxFileSystemImp::kWritable;
}

// AT_EACCESS makes the check use the effective user and group, as opening the file would; the
// default is the real ones. Any failure, a missing item included, reads as no access.
bool Access(const std::string& native, int mode)
{
    return ::faccessat(AT_FDCWD, native.c_str(), mode, AT_EACCESS) == 0;
}

void ReadPermissions(const std::string& native, int userClass, bool* read, bool* write, bool* execute)
{
    // Done before the kCurrentUser branch too, because Access cannot tell a missing item from a
    // denied one; here the missing item raises its error.
    const struct stat status = StatOrThrow(native, false);
    if (userClass == kCurrentUser)
    {
        if (read)
            *read = Access(native, R_OK);
        if (write)
            *write = Access(native, W_OK);
        if (execute)
            *execute = Access(native, X_OK);
        return;
    }
    int shift;
    switch (userClass)
    {
    case kOwner:
        shift = 6;
        break;
    case kGroup:
        shift = 3;
        break;
    case kOthers:
        shift = 0;
        break;
    // Reached for combined classes as well: kOwner | kGroup is 3 and matches no case, so every
    // requested answer is false.
    default:
        if (read)
            *read = false;
        if (write)
            *write = false;
        if (execute)
            *execute = false;
        return;
    }
    // Each class has three bits: read 4, write 2, execute 1. For mode 0640 and kGroup, the shift
    // by 3 gives 064 and the mask leaves 4, so read is true and the other two false.
    const unsigned bits = (status.st_mode >> shift) & 7;
    if (read)
        *read = (bits & 4) != 0;
    if (write)
        *write = (bits & 2) != 0;
    if (execute)
        *execute = (bits & 1) != 0;
}

void WritePermissions(const std::string& native, int userClasses, bool read, bool write, bool execute)
{
    struct stat status = StatOrThrow(native, true);
    // The class depends on who owns the item, so it can be settled only after the stat. Other
    // classes in the request stay: kCurrentUser | kOthers on an item of one's own becomes kOwner |
    // kOthers.
    if (userClasses & kCurrentUser)
        userClasses = PLinuxFileSystemImp::GetAccessClass(userClasses, status);
    const unsigned triplet = (read ? 4u : 0u) + (write ? 2u : 0u) + (execute ? 1u : 0u);
    unsigned bits = 0;
    unsigned mask = 0;
    if (userClasses & kOwner)
    {
        bits |= triplet << 6;
        mask |= 0700;
    }
    if (userClasses & kGroup)
    {
        bits |= triplet << 3;
        mask |= 0070;
    }
    if (userClasses & kOthers)
    {
        bits |= triplet;
        mask |= 0007;
    }
    // The mask clears the chosen classes before their new bits go in; other classes and the set-ID
    // and sticky bits survive. Mode 0644 with owner and group set to read and execute has bits
    // 0550 and mask 0770: 0004 remains, and the result is 0554.
    const mode_t mode = static_cast<mode_t>((status.st_mode & 07777 & ~mask) | (bits & mask));
    if (::chmod(native.c_str(), mode) != 0)
        PLinuxFileSystemImp::ThrowErrno(errno);
}

// True when another process holds a POSIX or open-file-description lock on
// the item. The kernel's lock table is read instead of asking F_GETLK on a
// fresh descriptor: closing that descriptor would drop every POSIX lock
// this process holds on the file.
bool HeldByAnotherProcess(const struct stat& status)
{
    std::ifstream locks("/proc/locks");
    // Without a readable lock table the item counts as not in use; no error is raised.
    if (!locks)
        return false;
    const pid_t self = ::getpid();
    const unsigned wantMajor = major(status.st_dev);
    const unsigned wantMinor = minor(status.st_dev);
    // Anonymous devices (overlay, btrfs subvolumes, FUSE, NFS) may show the
    // lock under the underlying device; the inode number decides there.
    const bool inodeOnly = wantMajor == 0;
    std::string line;
    while (std::getline(locks, line))
    {
        // An arrow marks a request still waiting for a lock listed above it. The waiter holds
        // nothing, so only the holder's line counts.
        if (line.find("->") != std::string::npos)
            continue;
        // A line such as "1: POSIX ADVISORY WRITE 1234 08:01:131 0 EOF" puts 1234 in pid and
        // 08:01:131 in where; the byte range at the end is not needed.
        std::istringstream fields(line);
        std::string id, kind, mode, access, pid, where;
        if (!(fields >> id >> kind >> mode >> access >> pid >> where))
            continue;
        // Locks taken with flock appear under another kind and are passed over.
        if (kind != "POSIX" && kind != "OFDLCK")
            continue;
        unsigned lockMajor = 0, lockMinor = 0;
        unsigned long long inode = 0;
        // The device numbers are hexadecimal, the inode decimal: 08:01:131 gives major 8, minor 1
        // and inode 131.
        if (std::sscanf(where.c_str(), "%x:%x:%llu", &lockMajor, &lockMinor, &inode) != 3)
            continue;
        if (inode != static_cast<unsigned long long>(status.st_ino))
            continue;
        if (!inodeOnly && (lockMajor != wantMajor || lockMinor != wantMinor))
            continue;
        // Only POSIX locks are listed with the process that owns them. An open-file-description
        // lock belongs to no single process, so one on this file counts whoever opened it.
        if (kind == "POSIX" && std::atoi(pid.c_str()) == self)
            continue;
        return true;
    }
    return false;
}

} // namespace

// ---------------------------------------------------------------- locked flag

bool PLinuxFileSystemImp::ReadLockedFlag(const std::string& native, bool followLinks)
{
    // A size of 0 asks only for the value's length, so no buffer is needed, and an empty value
    // still counts as locked.
    const ssize_t size = followLinks ? ::getxattr(native.c_str(), kLockedAttribute, nullptr, 0)
                                     : ::lgetxattr(native.c_str(), kLockedAttribute, nullptr, 0);
    if (size >= 0)
        return true;
    // A missing item must not pass for an unlocked one, so these two errors are raised while the
    // rest fall through to false.
    if (errno == ENOENT || errno == ENOTDIR)
        ThrowErrno(errno);
    // No attribute, or a file system without user attributes: not locked.
    return false;
}

void PLinuxFileSystemImp::WriteLockedFlag(const std::string& native, bool locked, bool followLinks)
{
    int result;
    if (locked)
    {
        result = followLinks ? ::setxattr(native.c_str(), kLockedAttribute, "1", 1, 0)
                             : ::lsetxattr(native.c_str(), kLockedAttribute, "1", 1, 0);
    }
    else
    {
        result = followLinks ? ::removexattr(native.c_str(), kLockedAttribute)
                             : ::lremovexattr(native.c_str(), kLockedAttribute);
        // Clearing a flag that is not set counts as success, so callers may unlock without
        // checking first.
        if (result != 0 && errno == ENODATA)
            result = 0;
    }
    if (result == 0)
        return;
    // Kept in a local because the stat call below may overwrite errno before ThrowErrno needs it.
    const int error = errno;
    // File systems without user attributes cannot lock: setting does nothing.
    if (error == ENOTSUP)
        return;
    if (error == EPERM)
    {
        // Links and special files carry no user attributes either.
        struct stat status;
        const int got = followLinks ? ::stat(native.c_str(), &status) : ::lstat(native.c_str(), &status);
        if (got == 0 && !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode))
            return;
    }
    ThrowErrno(error);
}

int PLinuxFileSystemImp::GetLockState(const GPathName& path)
{
    GExceptionContextScope scope(path);
    return LockStateOf(ResolvedNative(path), true);
}

int PLinuxFileSystemImp::GetItemLockState(const GPathName& path)
{
    GExceptionContextScope scope(path);
    const std::string native = NativeOf(path);
    // ReadLockedFlag raises only for a missing item and takes other failures as not locked. This
    // lstat brings out the rest, such as a parent folder that may not be searched.
    StatOrThrow(native, false);
    return LockStateOf(native, false);
}

void PLinuxFileSystemImp::SetLocked(const GPathName& path, bool locked)
{
    GExceptionContextScope scope(path);
    WriteLockedFlag(ResolvedNative(path), locked, true);
}

void PLinuxFileSystemImp::SetItemLocked(const GPathName& path, bool locked)
{
    GExceptionContextScope scope(path);
    const std::string native = NativeOf(path);
    StatOrThrow(native, false);
    WriteLockedFlag(native, locked, false);
}

bool PLinuxFileSystemImp::IsLockedOrInUse(const GPathName& path)
{
    GExceptionContextScope scope(path);
    const std::string native = ResolvedNative(path);
    if (ReadLockedFlag(native, true))
        return true;
    if (OnReadOnlyVolume(native))
        return true;
    // The path goes in unresolved because IsInUse does its own resolving. The scan of the lock
    // table comes last, after the two cheaper tests.
    return IsInUse(path);
}

bool PLinuxFileSystemImp::IsInUse(const GPathName& path)
{
    GExceptionContextScope scope(path);
    const std::string native = IsAlias(path) ? ResolvedNative(path) : NativeOf(path);
    // Following links here gives the device and inode of the file that is really locked; a link's
    // own inode would match no line for it.
    return HeldByAnotherProcess(StatOrThrow(native, true));
}

// ---------------------------------------------------------------- permissions

bool PLinuxFileSystemImp::IsWritable(const GPathName& path)
{
    GExceptionContextScope scope(path);
    const std::string native = ResolvedNative(path);
    // The kernel knows nothing of the locked flag and would still grant write access, so the flag
    // is tested separately. A read-only volume needs no test, as the W_OK check fails there.
    if (LockStateOf(native, true) == kLocked)
        return false;
    return Access(native, W_OK);
}

void PLinuxFileSystemImp::SetWritable(const GPathName& path, bool writable)
{
    GExceptionContextScope scope(path);
    const std::string native = ResolvedNative(path);
    bool read = false;
    bool write = false;
    bool execute = false;
    if (writable)
    {
        if (LockStateOf(native, true) == kLocked)
            WriteLockedFlag(native, false, true);
        ReadPermissions(native, kCurrentUser, &read, &write, &execute);
        if (!write)
        {
            const struct stat status = StatOrThrow(native, true);
            // The current user's effective access, plus write, becomes the owner's triplet; the
            // other bits stay. An own file at 0444 reads as readable only, so owner is 4 + 2 = 6
            // and the mode becomes 0644.
            const unsigned owner = (read ? 4u : 0u) + 2u + (execute ? 1u : 0u);
            const mode_t mode = static_cast<mode_t>((status.st_mode & 07777 & ~0700u) | (owner << 6));
            if (::chmod(native.c_str(), mode) != 0)
                ThrowErrno(errno);
        }
        return;
    }
    ReadPermissions(native, kCurrentUser, &read, &write, &execute);
    if (write)
    {
        WriteLockedFlag(native, false, true);
        WritePermissions(native, kCurrentUser, read, false, execute);
    }
    if (LockStateOf(native, true) != kLocked)
        WriteLockedFlag(native, true, true);
}

void PLinuxFileSystemImp::GetPermissions(const GPathName& path, int userClass, bool* read, bool* write,
                                         bool* execute)
{
    GExceptionContextScope scope(path);
    ReadPermissions(ResolvedNative(path), userClass, read, write, execute);
}

void PLinuxFileSystemImp::GetItemPermissions(const GPathName& path, int userClass, bool* read, bool* write,
                                             bool* execute)
{
    GExceptionContextScope scope(path);
    ReadPermissions(NativeOf(path), userClass, read, write, execute);
}

void PLinuxFileSystemImp::SetPermissions(const GPathName& path, int userClasses, bool read, bool write,
                                         bool execute)
{
    GExceptionContextScope scope(path);
    WritePermissions(ResolvedNative(path), userClasses, read, write, execute);
}

void PLinuxFileSystemImp::SetItemPermissions(const GPathName& path, int userClasses, bool read, bool write,
                                             bool execute)
{
    // Skips ResolvePath only: the stat and chmod inside WritePermissions still follow a link, so
    // the target's mode is what changes.
    GExceptionContextScope scope(path);
    WritePermissions(NativeOf(path), userClasses, read, write, execute);
}

void PLinuxFileSystemImp::CopyPermissions(const GPathName& source, const GPathName& destination)
{
    GExceptionContextScope scope(GMessageID::kCopyingPermissionsContext, source, destination);
    // The source is read before the destination is touched, so a bad source leaves the destination
    // as it was. The set-ID and sticky bits are copied along with the nine permission bits.
    const struct stat status = StatOrThrow(ResolvedNative(source), true);
    if (::chmod(ResolvedNative(destination).c_str(), status.st_mode & 07777) != 0)
        ThrowErrno(errno);
}

void PLinuxFileSystemImp::CopyItemPermissions(const GPathName& source, const GPathName& destination)
{
    GExceptionContextScope scope(GMessageID::kCopyingPermissionsContext, source, destination);
    const struct stat status = StatOrThrow(NativeOf(source), true);
    if (::chmod(NativeOf(destination).c_str(), status.st_mode & 07777) != 0)
        ThrowErrno(errno);
}

// Swaps kCurrentUser for the first class that fits, in the kernel's order of owner, group, others;
// a request without that bit comes back unchanged. For 9 (kCurrentUser | kOwner) and an item whose
// group the user is in but which another user owns, the result is 3.
int PLinuxFileSystemImp::GetAccessClass(int userClasses, const struct stat& status)
{
    if ((userClasses & kCurrentUser) == 0)
        return userClasses;
    userClasses &= ~kCurrentUser;
    if (::geteuid() == status.st_uid)
        return userClasses | kOwner;
    // Tested apart from the list below, since getgroups need not include the effective group.
    if (::getegid() == status.st_gid)
        return userClasses | kGroup;
    // A size of 0 only returns how many supplementary groups there are, which sizes the vector for
    // the second call.
    const int count = ::getgroups(0, nullptr);
    if (count < 0)
        throw PUNIXSystemException(errno);
    std::vector<gid_t> groups(static_cast<size_t>(count));
    if (count > 0 && ::getgroups(count, groups.data()) < 0)
        throw PUNIXSystemException(errno);
    for (gid_t group : groups)
        if (group == status.st_gid)
            return userClasses | kGroup;
    return userClasses | kOthers;
}

// ---------------------------------------------------------------- owners

void PLinuxFileSystemImp::GetOwner(const GPathName& path, int& userID, int& groupID)
{
    GExceptionContextScope scope(path);
    const struct stat status = StatOrThrow(ResolvedNative(path), true);
    userID = static_cast<int>(status.st_uid);
    groupID = static_cast<int>(status.st_gid);
}

void PLinuxFileSystemImp::SetOwner(const GPathName& path, int userID, int groupID)
{
    GExceptionContextScope scope(path);
    // An ID of -1 tells chown to leave that owner or group as it is, so one can be changed without
    // the other.
    if (::chown(ResolvedNative(path).c_str(), static_cast<uid_t>(userID), static_cast<gid_t>(groupID)) != 0)
        ThrowErrno(errno);
}

bool PLinuxFileSystemImp::IsOwnedByCurrentUser(const GPathName& path)
{
    GExceptionContextScope scope(path);
    return IsOwnedByCurrentUserNoResolve(ResolvePath(path));
}

bool PLinuxFileSystemImp::IsOwnedByCurrentUserNoResolve(const GPathName& path)
{
    GExceptionContextScope scope(path);
    const struct stat status = StatOrThrow(NativeOf(path), true);
    // With kCurrentUser as the only bit, the answer is exactly one class, and it equals kOwner
    // only if the effective user owns the item.
    return GetAccessClass(kCurrentUser, status) == kOwner;
}

// ---------------------------------------------------------------- hidden, dates

bool PLinuxFileSystemImp::IsHidden(const GPathName& path)
{
    GExceptionContextScope scope(path);
    const GString name = path.GetName();
    const std::u16string units = GPathName::ToUnits(name);
    // The name alone decides, before the disk is touched, so a dotted name is hidden even when no
    // such item exists. Other names must belong to an existing item or the lstat below raises.
    if (!units.empty() && units[0] == u'.')
        return true;
    StatOrThrow(NativeOf(path), false);
    return false;
}

void PLinuxFileSystemImp::SetHidden(const GPathName& path, bool)
{
    // Hidden means a name that starts with '.'; there is no flag to set.
    GExceptionContextScope scope(path);
    // Nothing is changed, but a missing item is still reported to the caller.
    StatOrThrow(NativeOf(path), false);
}

namespace
{

// The resolver's status is not consulted; the lstat of the path it leaves decides. Every failure
// there becomes kNoDate, so the date methods report a missing item differently from the other
// attribute methods, which go through ThrowErrno.
std::string ReachableResolvedOrThrow(const GPathName& path)
{
    GPathName resolved = path;
    bool met = false;
    PLinuxFileSystemImp::ResolvePathStatus(path, resolved, met);
    const std::string native = PLinuxFileSystemImp::NativeOf(resolved);
    struct stat status;
    if (::lstat(native.c_str(), &status) != 0)
        throw GException(GMessageID::kNoDate);
    return native;
}

} // namespace

namespace
{

// Fills the fields in UTC, the counterpart of timegm in SetModificationDate. Fractions of a second
// are already gone.
GDateTime DateFromSeconds(time_t seconds)
{
    tm record = {};
    ::gmtime_r(&seconds, &record);
    return GDateTime(record, true);
}

} // namespace

void PLinuxFileSystemImp::GetCreationDate(const GPathName& path, GDateTime& date)
{
    GExceptionContextScope scope(path);
    const std::string native = ReachableResolvedOrThrow(path);
    struct statx info;
    if (::statx(AT_FDCWD, native.c_str(), 0, STATX_BTIME | STATX_MTIME, &info) != 0)
        ThrowErrno(errno);
    // The kernel sets a bit in stx_mask for each field it really filled in. Without the birth-time
    // bit stx_btime means nothing, so the modification time, requested in the same call, is used.
    const struct statx_timestamp& stamp = (info.stx_mask & STATX_BTIME) ? info.stx_btime : info.stx_mtime;
    date = DateFromSeconds(static_cast<time_t>(stamp.tv_sec));
}

void PLinuxFileSystemImp::GetModificationDate(const GPathName& path, GDateTime& date)
{
    GExceptionContextScope scope(path);
    const struct stat status = StatOrThrow(ReachableResolvedOrThrow(path), true);
    date = DateFromSeconds(status.st_mtim.tv_sec);
}

void PLinuxFileSystemImp::SetCreationDate(const GPathName& path, const GDateTime&)
{
    GExceptionContextScope scope(path);
    // Called only for its check: the date is ignored, yet an unreachable item still raises
    // kNoDate.
    ReachableResolvedOrThrow(path);
}

void PLinuxFileSystemImp::SetModificationDate(const GPathName& path, const GDateTime& date)
{
    GExceptionContextScope scope(path);
    const std::string native = ReachableResolvedOrThrow(path);
    // The value's calendar fields are UTC; its zone is only for display.
    tm record = {};
    date.ToTm(record);
    // The first entry is the access time, which UTIME_OMIT leaves alone; the second is the
    // modification time in whole seconds. timegm reads the fields as UTC, so 2 January 1970,
    // 00:00:00, gives 86400 in any local zone.
    struct timespec times[2] = {{0, UTIME_OMIT}, {::timegm(&record), 0}};
    if (::utimensat(AT_FDCWD, native.c_str(), times, 0) != 0)
        ThrowErrno(errno);
}

// ---------------------------------------------------------------- Finder information

void PLinuxFileSystemImp::GetHFSCodes(const GPathName& path, uint32_t& creator, uint32_t& type)
{
    GExceptionContextScope scope(path);
    // Runs before the outputs are set, so both keep their old values when the item is missing.
    StatOrThrow(NativeOf(path), false);
    creator = 0;
    type = 0;
}

void PLinuxFileSystemImp::SetHFSCodes(const GPathName& path, uint32_t, uint32_t)
{
    GExceptionContextScope scope(path);
    StatOrThrow(NativeOf(path), false);
}

bool PLinuxFileSystemImp::IsBeingCopied(const GPathName& path)
{
    uint32_t creator = 0;
    uint32_t type = 0;
    GetHFSCodes(path, creator, type);
    // GetHFSCodes fills in zeros, so this is false for every existing item; a missing one raises
    // inside that call.
    return creator == 0x4D414353 && type == 0x62726F6B; // 'MACS', 'brok'
}

void PLinuxFileSystemImp::CopyFinderInfo(const GPathName&, const GPathName&)
{
    // No label colours or custom icons on Linux.
}

bool PLinuxFileSystemImp::IsSameFile(const GPathName& first, const GPathName& second)
{
    // Takes the bytes directly, not through NativeOf, so an empty path leads to false and not to
    // error 40004. No failure in the system calls raises either.
    const std::string a = first.GetNativeBytes();
    const std::string b = second.GetNativeBytes();
    struct stat one;
    struct stat two;
    if (a.empty() || b.empty() || ::stat(a.c_str(), &one) != 0 || ::stat(b.c_str(), &two) != 0)
        return false;
    // Device and inode together identify a file, so two hard links, or a link and its target,
    // compare as the same. Size and modification second must agree as well.
    return one.st_dev == two.st_dev && one.st_ino == two.st_ino && one.st_size == two.st_size &&
           one.st_mtim.tv_sec == two.st_mtim.tv_sec;
}
