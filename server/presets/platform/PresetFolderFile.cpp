#include "server/presets/PresetFolderContainment.h"

#include "foundation/platform/unix/PUNIXRetry.h"
#include "foundation/platform/unix/PUNIXSystemException.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <deque>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace
{
// As the kernel: more links than this on one path is a loop.
constexpr int kMaxLinks = 40;
// Names handled on one path, those of links included: a hostile request
// cannot make the walk run long.
constexpr int kMaxSteps = 4096;
// The kernel asks for a retry when a rename raced with its check.
constexpr int kMaxKernelRetries = 8;

// Pieces read for a digest.
constexpr size_t kReadPiece = 16 * 1024;

constexpr int kReadFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

std::atomic<bool> gKernelResolution{true};

enum class Kernel
{
    kDone,
    // Not decided by the kernel: an absolute link, or no openat2.
    kWalk,
};

std::deque<std::string> Split(const std::string& path)
{
    std::deque<std::string> names;
    size_t start = 0;
    while (start <= path.size())
    {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        names.emplace_back(path, start, end - start);
        start = end + 1;
    }
    return names;
}

// The rest of an absolute link's target below the folder, when it names the
// folder by either of its paths.
bool StripFolder(const std::string& target, const std::string& folder, std::string& outRest)
{
    std::string prefix = folder;
    while (prefix.size() > 1 && prefix.back() == '/')
        prefix.pop_back();
    if (prefix == "/")
    {
        outRest = target;
        return true;
    }
    if (target.compare(0, prefix.size(), prefix) != 0)
        return false;
    if (target.size() != prefix.size() && target[prefix.size()] != '/')
        return false;
    outRest = target.substr(prefix.size());
    return true;
}

// The target of a link; false when it is no link (any more) or the target
// is too long to be used.
bool ReadLink(int folder, const char* name, std::string& outTarget)
{
    char target[PATH_MAX];
    const ssize_t length = ::readlinkat(folder, name, target, sizeof(target));
    if (length < 0)
    {
        if (errno == EINVAL || errno == ENOENT || errno == ENOTDIR)
            return false;
        throw PUNIXSystemException(errno);
    }
    if (static_cast<size_t>(length) >= sizeof(target))
        return false;
    outTarget.assign(target, static_cast<size_t>(length));
    return true;
}

bool IsMissing(int error)
{
    return error == ENOENT || error == ENOTDIR || error == ELOOP || error == ENAMETOOLONG;
}

// Resolves the relative path beneath the folder one name at a time: every
// name is opened without following a link, and links are read and resolved
// here, so one that leaves the folder is refused instead of followed.
class BeneathWalk
{
public:
    BeneathWalk(int folder, const std::string& nativeFolder) : mFolder(folder), mNativeFolder(nativeFolder) {}

    PresetOpenResult Run(const std::string& relative, PUNIXFileDescriptor& outFile)
    {
        std::deque<std::string> rest = Split(relative);
        int links = 0;
        for (int steps = 0; !rest.empty(); ++steps)
        {
            if (steps > kMaxSteps)
                return PresetOpenResult::kMissing;
            const std::string name = std::move(rest.front());
            rest.pop_front();
            if (name.empty() || name == ".")
                continue;
            if (name == "..")
            {
                if (mTrail.empty())
                    return PresetOpenResult::kOutside;
                mTrail.pop_back();
                continue;
            }
            std::string target;
            const Step step = rest.empty() ? OpenLast(name, target, outFile) : Enter(name, target);
            if (step == Step::kAgain)
                rest.push_front(name);
            if (step != Step::kLink)
            {
                if (step == Step::kEnd)
                    return mResult;
                continue;
            }
            if (++links > kMaxLinks)
                return PresetOpenResult::kMissing;
            if (target[0] == '/')
            {
                std::string below;
                if (!InsideByName(target, below))
                    return PresetOpenResult::kOutside;
                target = below;
                mTrail.clear();
            }
            std::deque<std::string> linked = Split(target);
            rest.insert(rest.begin(), linked.begin(), linked.end());
        }
        // The relative path named a folder.
        return PresetOpenResult::kNotRegularFile;
    }

private:
    enum class Step
    {
        // Went into a folder.
        kNext,
        // A link: its target is to be resolved in its place.
        kLink,
        // The item changed between two looks: the same name again.
        kAgain,
        // Done with mResult.
        kEnd,
    };

    int Current() const { return mTrail.empty() ? mFolder : mTrail.back().Get(); }

    Step End(PresetOpenResult result)
    {
        mResult = result;
        return Step::kEnd;
    }

    Step Failed(int error)
    {
        if (IsMissing(error))
            return End(PresetOpenResult::kMissing);
        throw PUNIXSystemException(error);
    }

    // A folder on the way: entered, or its link read into outTarget.
    Step Enter(const std::string& name, std::string& outTarget)
    {
        PUNIXFileDescriptor item(
            PUNIXRetry(::openat, Current(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (!item.IsValid())
            return Failed(errno);
        struct stat status;
        if (::fstat(item.Get(), &status) != 0)
            throw PUNIXSystemException(errno);
        if (S_ISDIR(status.st_mode))
        {
            mTrail.push_back(std::move(item));
            return Step::kNext;
        }
        if (S_ISLNK(status.st_mode) && ReadLink(item.Get(), "", outTarget) && !outTarget.empty())
            return Step::kLink;
        return End(PresetOpenResult::kMissing);
    }

    // The last name: the item opened into outFile, or its link read into
    // outTarget.
    Step OpenLast(const std::string& name, std::string& outTarget, PUNIXFileDescriptor& outFile)
    {
        outFile.Reset(PUNIXRetry(::openat, Current(), name.c_str(), kReadFlags | O_NOFOLLOW));
        if (outFile.IsValid())
            return End(PresetOpenResult::kOpened);
        if (errno == ENXIO)
            return End(PresetOpenResult::kNotRegularFile);
        // O_NOFOLLOW refuses a link with ELOOP.
        if (errno != ELOOP)
            return Failed(errno);
        if (ReadLink(Current(), name.c_str(), outTarget))
            return outTarget.empty() ? End(PresetOpenResult::kMissing) : Step::kLink;
        return ++mRetries > kMaxLinks ? End(PresetOpenResult::kMissing) : Step::kAgain;
    }

    bool InsideByName(const std::string& target, std::string& outBelow)
    {
        if (StripFolder(target, mNativeFolder, outBelow))
            return true;
        if (!mResolvedKnown)
        {
            mResolvedKnown = true;
            mResolvedValid = ResolvePresetNativePath(mNativeFolder, mResolved);
        }
        return mResolvedValid && StripFolder(target, mResolved, outBelow);
    }

    int mFolder;
    const std::string& mNativeFolder;
    // The folders entered below the preset folder, deepest last.
    std::vector<PUNIXFileDescriptor> mTrail;
    std::string mResolved;
    bool mResolvedKnown = false;
    bool mResolvedValid = false;
    PresetOpenResult mResult = PresetOpenResult::kMissing;
    int mRetries = 0;
};

// The kernel's resolution beneath the folder, where it has one.
Kernel OpenWithKernel(int folder, const std::string& relative, PresetOpenResult& outResult,
                      PUNIXFileDescriptor& outFile)
{
    if (!gKernelResolution.load(std::memory_order_relaxed))
        return Kernel::kWalk;
    open_how how{};
    how.flags = kReadFlags;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    for (int attempt = 0; attempt < kMaxKernelRetries; ++attempt)
    {
        const long opened = PUNIXRetry(::syscall, SYS_openat2, folder, relative.c_str(), &how, sizeof(how));
        if (opened >= 0)
        {
            outFile.Reset(static_cast<int>(opened));
            outResult = PresetOpenResult::kOpened;
            return Kernel::kDone;
        }
        if (errno == EAGAIN)
            continue;
        if (errno == ENXIO)
        {
            outResult = PresetOpenResult::kNotRegularFile;
            return Kernel::kDone;
        }
        if (IsMissing(errno))
        {
            outResult = PresetOpenResult::kMissing;
            return Kernel::kDone;
        }
        // EXDEV: a link or ".." leads out, or an absolute link that may
        // still name the folder; ENOSYS, EPERM: no openat2 here.
        if (errno == EXDEV || errno == ENOSYS || errno == EPERM || errno == EINVAL || errno == E2BIG)
            return Kernel::kWalk;
        throw PUNIXSystemException(errno);
    }
    return Kernel::kWalk;
}
} // namespace

void PresetFolderFile::SetKernelResolution(bool enabled)
{
    gKernelResolution.store(enabled, std::memory_order_relaxed);
}

PresetOpenResult PresetFolderFile::Take(int descriptor)
{
    mFile.Reset(descriptor);
    struct stat status;
    if (::fstat(mFile.Get(), &status) != 0)
        throw PUNIXSystemException(errno);
    if (!S_ISREG(status.st_mode))
    {
        mFile.Close();
        return PresetOpenResult::kNotRegularFile;
    }
    mSize = static_cast<long long>(status.st_size);
    return PresetOpenResult::kOpened;
}

PresetOpenResult PresetFolderFile::Open(const std::string& nativeFolder, const std::string& relative)
{
    mFile.Close();
    mSize = 0;
    if (nativeFolder.empty() || nativeFolder.find('\0') != std::string::npos ||
        relative.find('\0') != std::string::npos)
        return PresetOpenResult::kMissing;
    size_t skip = 0;
    while (skip < relative.size() && relative[skip] == '/')
        ++skip;
    const std::string below = relative.substr(skip);
    if (below.empty())
    {
        // The folder names a file itself.
        const int file = PUNIXRetry(::open, nativeFolder.c_str(), kReadFlags);
        if (file < 0)
        {
            if (errno == ENXIO)
                return PresetOpenResult::kNotRegularFile;
            if (IsMissing(errno))
                return PresetOpenResult::kMissing;
            throw PUNIXSystemException(errno);
        }
        return Take(file);
    }
    PUNIXFileDescriptor folder(PUNIXRetry(::open, nativeFolder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folder.IsValid())
    {
        if (IsMissing(errno))
            return PresetOpenResult::kMissing;
        throw PUNIXSystemException(errno);
    }
    PUNIXFileDescriptor file;
    PresetOpenResult result = PresetOpenResult::kMissing;
    if (OpenWithKernel(folder.Get(), below, result, file) == Kernel::kWalk)
        result = BeneathWalk(folder.Get(), nativeFolder).Run(below, file);
    if (result != PresetOpenResult::kOpened)
        return result;
    return Take(file.Release());
}

size_t PresetFolderFile::Read(char* data, size_t length)
{
    const ssize_t got = PUNIXRetry(::read, mFile.Get(), data, length);
    if (got < 0)
        throw PUNIXSystemException(errno);
    return static_cast<size_t>(got);
}

bool ReadInsidePresetFolder(const std::string& nativeFolder, const std::string& relative,
                            const std::function<void(const char*, size_t)>& sink)
{
    PresetFolderFile file;
    if (file.Open(nativeFolder, relative) != PresetOpenResult::kOpened)
        return false;
    char piece[kReadPiece];
    while (const size_t got = file.Read(piece, sizeof(piece)))
        sink(piece, got);
    return true;
}
