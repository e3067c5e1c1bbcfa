#include "foundation/platform/unix/PUNIXAtomicFile.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/platform/unix/PUNIXRetry.h"
#include "foundation/platform/unix/PUNIXSystemException.h"
#include "foundation/platform/unix/PUNIXWriteAll.h"

namespace
{

// As many links as the kernel follows in one path.
constexpr int kMaxLinks = 40;
// The bytes of the target's name kept in a temporary name: with the dot,
// the marker and the random part it stays below NAME_MAX.
constexpr std::size_t kKeptNameBytes = 200;
constexpr char kMarker[] = ".tmp-";
constexpr std::size_t kRandomBytes = 6;
constexpr int kNameAttempts = 100;

std::atomic<bool> gUnnamedFilesAllowed{true};

std::string ParentOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
    return path.substr(path.rfind('/') + 1);
}

std::string Join(const std::string& folder, const std::string& name)
{
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// The file a path finally names: links are followed until an item that is
// no link, or that does not exist yet (a new file where the link points).
std::string ResolveLinks(const std::string& path)
{
    std::string current = path;
    for (int links = 0;; ++links)
    {
        struct stat status;
        if (::lstat(current.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
            return current;
        if (links == kMaxLinks)
            throw PUNIXSystemException(ELOOP);
        char text[PATH_MAX];
        const ssize_t length = ::readlink(current.c_str(), text, sizeof text);
        if (length < 0)
            throw PUNIXSystemException(errno);
        if (static_cast<std::size_t>(length) == sizeof text)
            throw PUNIXSystemException(ENAMETOOLONG);
        const std::string link(text, static_cast<std::size_t>(length));
        current = link[0] == '/' ? link : Join(ParentOf(current), link);
    }
}

std::string RandomPart()
{
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char bytes[kRandomBytes];
    if (::getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes))
    {
        // Uniqueness comes from O_EXCL; the random part only makes a clash rare.
        static unsigned counter = 0;
        unsigned mixed = static_cast<unsigned>(::getpid()) * 2654435761u + ++counter;
        for (unsigned char& byte : bytes)
        {
            byte = static_cast<unsigned char>(mixed);
            mixed = mixed * 1103515245u + 12345u;
        }
    }
    std::string part;
    for (const unsigned char byte : bytes)
        part += kLetters[byte % (sizeof kLetters - 1)];
    return part;
}

// A temporary file of some writer of this target that no writer holds any
// more; only the current user's plain files are considered.
bool IsStale(int folder, const char* name)
{
    PUNIXFileDescriptor file(
        PUNIXRetry(::openat, folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat status;
    if (!file.IsValid() || ::fstat(file.Get(), &status) != 0 || !S_ISREG(status.st_mode) ||
        status.st_uid != ::geteuid())
        return false;
    return ::flock(file.Get(), LOCK_EX | LOCK_NB) == 0;
}

} // namespace

std::string PUNIXAtomicFile::TemporaryPrefix(const std::string& targetName)
{
    return "." + targetName.substr(0, kKeptNameBytes) + kMarker;
}

void PUNIXAtomicFile::SetUnnamedFilesAllowed(bool allowed)
{
    gUnnamedFilesAllowed.store(allowed);
}

PUNIXAtomicFile::PUNIXAtomicFile(const std::string& target, Links links)
    : mLinks(links), mTarget(links == Links::kFollow ? ResolveLinks(target) : target),
      mFolder(ParentOf(mTarget)), mPrefix(TemporaryPrefix(NameOf(mTarget)))
{
    RemoveStaleTemporaries();
    OpenTemporary();
    try
    {
        TakeOverOwnerAndMode();
    }
    catch (...)
    {
        Discard();
        throw;
    }
}

PUNIXAtomicFile::~PUNIXAtomicFile()
{
    Discard();
}

void PUNIXAtomicFile::RemoveStaleTemporaries() const
{
    DIR* listing = ::opendir(mFolder.c_str());
    if (listing == nullptr)
        return;
    while (const dirent* entry = ::readdir(listing))
    {
        const std::string name = entry->d_name;
        if (name.size() == mPrefix.size() + kRandomBytes && name.compare(0, mPrefix.size(), mPrefix) == 0 &&
            IsStale(::dirfd(listing), entry->d_name))
            ::unlinkat(::dirfd(listing), entry->d_name, 0);
    }
    ::closedir(listing);
}

void PUNIXAtomicFile::OpenTemporary()
{
    if (gUnnamedFilesAllowed.load())
    {
        mDescriptor.Reset(PUNIXRetry(::open, mFolder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
        if (mDescriptor.IsValid())
        {
            ::flock(mDescriptor.Get(), LOCK_EX);
            return;
        }
        // File systems without unnamed files say so in several ways.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            throw PUNIXSystemException(errno);
    }
    for (int attempt = 0; attempt < kNameAttempts; ++attempt)
    {
        const std::string candidate = Join(mFolder, mPrefix + RandomPart());
        mDescriptor.Reset(PUNIXRetry(::open, candidate.c_str(),
                                     O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!mDescriptor.IsValid())
        {
            if (errno == EEXIST)
                continue;
            throw PUNIXSystemException(errno);
        }
        mTemporary = candidate;
        ::flock(mDescriptor.Get(), LOCK_EX);
        // Another writer may have taken the file for stale between its
        // creation and the lock; then it starts over under a new name.
        struct stat named;
        struct stat held;
        if (::stat(candidate.c_str(), &named) == 0 && ::fstat(mDescriptor.Get(), &held) == 0 &&
            named.st_ino == held.st_ino && named.st_dev == held.st_dev)
            return;
        mTemporary.clear();
        mDescriptor.Close();
    }
    throw PUNIXSystemException(EEXIST);
}

void PUNIXAtomicFile::NameTemporary()
{
    const std::string self = "/proc/self/fd/" + std::to_string(mDescriptor.Get());
    for (int attempt = 0; attempt < kNameAttempts; ++attempt)
    {
        const std::string candidate = Join(mFolder, mPrefix + RandomPart());
        if (::linkat(mDescriptor.Get(), "", AT_FDCWD, candidate.c_str(), AT_EMPTY_PATH) == 0 ||
            (errno != EEXIST &&
             ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0))
        {
            mTemporary = candidate;
            return;
        }
        if (errno != EEXIST)
            throw PUNIXSystemException(errno);
    }
    throw PUNIXSystemException(EEXIST);
}

void PUNIXAtomicFile::TakeOverOwnerAndMode()
{
    struct stat existing;
    // A link that is replaced lends nothing of the file it leads to.
    const int found =
        mLinks == Links::kFollow ? ::stat(mTarget.c_str(), &existing) : ::lstat(mTarget.c_str(), &existing);
    if (found != 0 || !S_ISREG(existing.st_mode))
        return;
    // Owner and group as far as the process may give them.
    if (::fchown(mDescriptor.Get(), existing.st_uid, existing.st_gid) != 0)
        ::fchown(mDescriptor.Get(), static_cast<uid_t>(-1), existing.st_gid);
    struct stat made;
    if (::fstat(mDescriptor.Get(), &made) != 0)
        throw PUNIXSystemException(errno);
    // A rewrite never lets anyone read the file who could not before: rights
    // meant for an owner or group the new file does not have are dropped.
    mode_t mode = existing.st_mode & 07777;
    if (made.st_uid != existing.st_uid)
        mode &= ~static_cast<mode_t>(S_ISUID);
    if (made.st_gid != existing.st_gid)
        mode &= ~static_cast<mode_t>(S_ISGID | S_IRWXG);
    if (::fchmod(mDescriptor.Get(), mode) != 0)
        throw PUNIXSystemException(errno);
}

void PUNIXAtomicFile::Discard()
{
    if (!mDescriptor.IsValid())
        return;
    if (!mTemporary.empty())
        ::unlink(mTemporary.c_str());
    mDescriptor.Close();
    mTemporary.clear();
}

void PUNIXAtomicFile::Write(const char* data, std::size_t length)
{
    if (!mDescriptor.IsValid())
        throw PUNIXSystemException(EBADF);
    if (const int error = PUNIXWriteAll(mDescriptor.Get(), data, length))
        throw PUNIXSystemException(error);
}

void PUNIXAtomicFile::Commit()
{
    if (!mDescriptor.IsValid())
        throw PUNIXSystemException(EBADF);
    try
    {
        if (PUNIXRetry(::fsync, mDescriptor.Get()) == -1)
            throw PUNIXSystemException(errno);
        if (mTemporary.empty())
            NameTemporary();
        if (::rename(mTemporary.c_str(), mTarget.c_str()) == -1)
            throw PUNIXSystemException(errno);
    }
    catch (...)
    {
        Discard();
        throw;
    }
    // The file is in place; its lock goes with the descriptor.
    mTemporary.clear();
    if (const int error = mDescriptor.Close())
        throw PUNIXSystemException(error);
    // The rename itself is durable only once the folder is on disk.
    PUNIXFileDescriptor folder(PUNIXRetry(::open, mFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.IsValid())
        ::fsync(folder.Get());
}
