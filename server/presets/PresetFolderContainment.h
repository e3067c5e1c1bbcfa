#pragma once

#include "foundation/files/GPathName.h"
#include "foundation/platform/unix/PUNIXFileDescriptor.h"

#include <cstddef>
#include <functional>
#include <string>

// True when the item, with every link on its path resolved, lies inside the
// resolved folder (or is the folder itself). The resolved paths compare
// exactly, at a "/" boundary, so "/presets-old" is not inside "/presets".
// An item or folder that cannot be resolved is not inside.
//
// A check by path, for listing: the item may change before it is opened.
// Whatever hands out a file's bytes opens it with PresetFolderFile below,
// so a link swapped in cannot leak a file from elsewhere on the machine.
bool IsInsidePresetFolder(const GPathName& item, const GPathName& folder);

// The two steps of the check, for a walk that resolves its folder once:
// the absolute path with every link resolved (false when it cannot be), and
// the comparison of two resolved paths.
bool ResolvePresetPath(const GPathName& path, std::string& outResolved);
bool ResolvePresetNativePath(const std::string& native, std::string& outResolved);
bool IsInsideResolvedFolder(const std::string& resolvedItem, const std::string& resolvedFolder);

// What came of opening an item of a preset folder.
enum class PresetOpenResult
{
    kOpened,
    // The item, or a link on its way, leads out of the folder.
    kOutside,
    // Nothing by that name, or a link loop.
    kMissing,
    // A folder, FIFO, device or socket: never read.
    kNotRegularFile,
};

// A regular file opened once inside a preset folder: it is read from its
// descriptor, never looked up by path again, so swapping the item for a
// link after the check cannot hand out another file.
class PresetFolderFile
{
public:
    // Opens the item at the relative path (native bytes) beneath the folder.
    // The folder's own name may pass through links: the administrator chose
    // it. Inside, a link is followed while it stays in the folder; an
    // absolute link stays when it names the folder by its given or resolved
    // path. ".." never climbs above the folder. An empty relative path
    // opens the folder's own name, which must then be a file. Failures other
    // than the results throw PUNIXSystemException.
    PresetOpenResult Open(const std::string& nativeFolder, const std::string& relative);

    // The size when it was opened.
    long long GetSize() const { return mSize; }
    // Up to length bytes; 0 at the end. Throws PUNIXSystemException.
    size_t Read(char* data, size_t length);

    // For tests: false resolves every path with the walk of our own, as on
    // kernels without openat2.
    static void SetKernelResolution(bool enabled);

private:
    PresetOpenResult Take(int descriptor);

    PUNIXFileDescriptor mFile;
    long long mSize = 0;
};

// Hands the bytes of the regular file at the relative path beneath the
// folder to the sink piece by piece, read from one open as above: for its
// digest. False when it cannot be opened there; read failures throw
// PUNIXSystemException.
bool ReadInsidePresetFolder(const std::string& nativeFolder, const std::string& relative,
                            const std::function<void(const char*, size_t)>& sink);
